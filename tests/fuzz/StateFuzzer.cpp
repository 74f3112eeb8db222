// libFuzzer target: any bytes a host or a damaged project file may hand to setStateInformation.
// Restoring must never crash or hang, and must never leave a parameter that is non-finite or
// outside its range (the audio thread reads those values as they are).
#include "core/PluginProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>

using namespace orvant;

namespace
{
    void failIf (bool broken, const juce::String& what)
    {
        if (! broken)
            return;

        std::fprintf (stderr, "state fuzzer: %s\n", what.toRawUTF8());
        std::abort();
    }

    void checkEveryParameter (ORVANTAudioProcessor& processor)
    {
        for (auto* parameter : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            failIf (ranged == nullptr, "a parameter without a range");

            const auto id = ranged->getParameterID();
            const float normalised = ranged->getValue();
            const float raw = processor.getAPVTS().getRawParameterValue (id)->load();
            const auto& range = ranged->getNormalisableRange();

            failIf (! std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f,
                    id + " normalised value " + juce::String (normalised));
            failIf (! std::isfinite (raw) || raw < range.start || raw > range.end, id + " raw value " + juce::String (raw));
        }

        const int style = ORVANTAudioProcessor::styleIndexFromRaw (processor.getAPVTS().getRawParameterValue ("style")->load());
        failIf (style < 0 || style >= Styles::count, "style index " + juce::String (style));
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The parameter tree needs the message manager. Never torn down: libFuzzer leaves through
    // exit(), where JUCE's shutdown would run after the statics it uses are gone.
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juce);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // A fresh instance per input, as a host restoring a project has, so every finding replays alone.
    ORVANTAudioProcessor processor;
    processor.setStateInformation (data, static_cast<int> (size));
    checkEveryParameter (processor);
    return 0;
}
