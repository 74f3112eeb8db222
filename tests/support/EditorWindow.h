#pragma once

// The window as the window tests open it, and what a host hears of one parameter.
#include "ProcessorParameters.h"
#include "ui/PluginEditor.h"

#include <memory>

namespace orvant::WindowTesting
{
/** What a host hears of one parameter: gesture starts and ends, and values. */
class HostRecord : private juce::AudioProcessorParameter::Listener
{
public:
    HostRecord (ORVANTAudioProcessor& processor, const char* id) : parameter (*processor.getAPVTS().getParameter (id))
    {
        parameter.addListener (this);
    }

    ~HostRecord() override { parameter.removeListener (this); }

    juce::String events;   // "[" a gesture began, "v" a value, "]" it ended
    int values() const { return events.length() - events.removeCharacters ("v").length(); }

    /** One gesture holding every value: "[v...v]" and nothing else. */
    bool isOneEdit() const
    {
        return events.length() >= 3 && events.startsWithChar ('[') && events.endsWithChar (']')
               && events.substring (1, events.length() - 1).containsOnly ("v");
    }

private:
    void parameterValueChanged (int, float) override { events << "v"; }
    void parameterGestureChanged (int, bool starting) override { events << (starting ? "[" : "]"); }

    juce::AudioProcessorParameter& parameter;
};

struct Window
{
    enum class Rise { over, justOpened };

    explicit Window (Rise rise = Rise::over)
    {
        ProcessorParameters::set (processor, "hue", 0.5f);
        ProcessorParameters::set (processor, "expanse", 0.5f);
        ProcessorParameters::set (processor, "mix", 0.5f);
        editor = std::make_unique<ORVANTAudioProcessorEditor> (processor);

        if (rise == Rise::over)
            for (int i = 0; i < 60; ++i)
                editor->timerCallback();
    }

    ORVANTAudioProcessor processor;
    std::unique_ptr<ORVANTAudioProcessorEditor> editor;
};

} // namespace orvant::WindowTesting
