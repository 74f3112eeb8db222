#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace orvant
{

/** The window's right-click menus. */
namespace WindowMenus
{
    /** The background's: the zoom (the current one ticked), then the factory presets grouped by
        style, the one whose values the plug-in holds now ticked. */
    juce::PopupMenu background (float zoom, int presetInUse, std::function<void (float)> onZoom,
                                std::function<void (int)> onPreset);

    /** A control's: type a value, return to the default, then the host's own items for the
        control's parameter where the host offers any. */
    juce::PopupMenu control (std::function<void()> onTypeValue, std::function<void()> onReset,
                             std::unique_ptr<juce::HostProvidedContextMenu> hostItems);

    /** The factory preset whose six values the parameters hold now, or -1 for none. */
    int presetInUse (juce::AudioProcessorValueTreeState& parameters);

    inline const juce::String typeValueText = juce::String::fromUTF8 ("Type a value\xe2\x80\xa6");
    inline const juce::String resetText = "Reset to default";
}

} // namespace orvant
