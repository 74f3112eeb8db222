#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** A built ORVANT bundle (VST3 or LV2) loaded through JUCE's plug-in hosting, as a DAW loads it. */
class HostedPlugin
{
public:
    enum class Format
    {
        vst3,
        lv2
    };

    /** Loads the bundle (for an LV2 bundle, the plug-in lv2Uri names, or else the first one it
        declares); on failure returns nothing and fills errorMessage. */
    static std::unique_ptr<HostedPlugin> load (const juce::File& bundle, double sampleRate, int blockSize,
                                               juce::String& errorMessage, const juce::String& lv2Uri = {});

    juce::AudioPluginInstance& instance() noexcept { return *plugin; }
    Format format() const noexcept { return pluginFormat; }

    /** The plug-in's own saved state (its getStateInformation bytes), unwrapped from the host format. */
    juce::MemoryBlock getRawState();

    /** Restores the plug-in's own state bytes, wrapped as the host format expects them. */
    bool setRawState (const juce::MemoryBlock& state, juce::String& errorMessage);

private:
    HostedPlugin (std::unique_ptr<juce::AudioPluginFormatManager> manager,
                  std::unique_ptr<juce::AudioPluginInstance> instance, Format format);
    void setPortsFrom (const juce::MemoryBlock& state);

    std::unique_ptr<juce::AudioPluginFormatManager> formats;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    Format pluginFormat;
};
