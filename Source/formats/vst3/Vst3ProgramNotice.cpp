#include "Vst3ProgramNotice.h"

#include <juce_core/juce_core.h>

// The VST3 interfaces JUCE carries, quietened as JUCE's own client includes them.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant")
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace orvant
{

namespace
{
    // The unit handler's interface identifier, as the VST3 interface publishes it. Its `iid` member
    // is defined only inside the VST3 client, and this file is built into every format.
    const Steinberg::TUID unitHandlerId = INLINE_UID (0x4B5147F8, 0x4654486B, 0x8DAB30BA, 0x163A3C56);

    // The program list of JUCE's client: one list, named after its Program parameter ('prst').
    constexpr Steinberg::Vst::ProgramListID programListId = 0x70727374;
}

void Vst3ProgramNotice::programChanged (int index) const
{
    if (componentHandler == nullptr)
        return;

    void* found = nullptr;

    if (componentHandler->queryInterface (unitHandlerId, &found) != Steinberg::kResultOk || found == nullptr)
        return;

    auto* unitHandler = static_cast<Steinberg::Vst::IUnitHandler*> (found);
    unitHandler->notifyProgramListChange (programListId, index);
    unitHandler->release();
}

} // namespace orvant
