#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace orvant
{

/** The user's zoom for the window, the same for every instance: a settings file in the user's
    configuration folder, replaced whole on every change so that no reader ever sees half of one.
    A missing or unreadable file, or a zoom not among the offered ones, means 100 %. */
namespace ZoomPreference
{
    inline constexpr std::array<float, 4> offered { 1.0f, 1.25f, 1.5f, 2.0f };
    inline constexpr float standard = 1.0f;

    /** The settings file: $XDG_CONFIG_HOME/ORVANT/settings.xml (~/.config when that is not set). */
    juce::File file();

    float load();
    /** False when the file could not be written (the zoom still applies to this window). */
    bool save (float zoom);

    bool isOffered (float zoom) noexcept;
}

} // namespace orvant
