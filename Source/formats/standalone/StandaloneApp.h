#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace orvant
{

/** What the Standalone does beyond JUCE's own window around the plug-in. */
namespace StandaloneAudio
{
    /** The notice JUCE shows while it keeps the input muted against a feedback loop (its default),
        saying how to let the input through. */
    inline const juce::String mutedInputHint = juce::String::fromUTF8 ("Input muted against feedback: Settings\xe2\x80\xa6 to unmute");

    /** Where the user has chosen no device yet, a JACK server that is running is the one to join,
        as Linux musicians route audio (PipeWire's JACK included): JUCE would take the first device
        type with a device, ALSA. True when JACK was chosen. */
    bool preferJackWhenItRuns (juce::AudioDeviceManager& devices);

    /** Replaces the text of JUCE's muted-input notice in `window`; false when it has none. */
    bool explainMutedInput (juce::Component& window);
}

} // namespace orvant
