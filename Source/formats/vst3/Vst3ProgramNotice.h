#pragma once

namespace Steinberg
{
class FUnknown;
}

namespace orvant
{

/** Tells a VST3 host that the current program changed from inside the plug-in, where the host
    listens for it (its unit handler): JUCE's client only sets its Program parameter, which some
    hosts (Ardour) leave out of their controls, so their preset display would go on naming the
    program the host chose last. */
class Vst3ProgramNotice
{
public:
    /** The host's component handler, as JUCE's client hands it over; null when there is none. */
    void setComponentHandler (Steinberg::FUnknown* handler) noexcept { componentHandler = handler; }

    /** After the Program parameter has taken `index` (message thread). */
    void programChanged (int index) const;

private:
    Steinberg::FUnknown* componentHandler = nullptr;
};

} // namespace orvant
