#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <set>

/** What a host hears from a processor: the indices of the parameters it was told had changed.
    Listens from construction to destruction. */
class HostNotifications : private juce::AudioProcessorListener
{
public:
    explicit HostNotifications (juce::AudioProcessor& processorToWatch) : processor (processorToWatch)
    {
        processor.addListener (this);
    }

    ~HostNotifications() override { processor.removeListener (this); }

    const std::set<int>& changedParameters() const noexcept { return changed; }

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.insert (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    std::set<int> changed;
};
