#pragma once

#include <juce_graphics/juce_graphics.h>

namespace orvant
{

/** The window's designed geometry, in points: what the editor lays its controls out by and what the
    artwork tool draws their images for. One place, so the two cannot drift apart. */
namespace WindowLayout
{
    inline constexpr int width = 413, height = 434;
    inline const juce::Rectangle<int> window { 0, 0, width, height };

    /** The style selector's component; its closed pill sits at the top, the open list below. */
    inline const juce::Rectangle<int> styleSelector { 148, 145, 130, 100 };
    inline const juce::Rectangle<int> hueSlider { 115, 169, 60, 179 };
    inline const juce::Rectangle<int> expanseSlider { 279, 169, 60, 179 };
    inline const juce::Rectangle<int> mixKnob { 165, 208, 100, 100 };
} // namespace WindowLayout

} // namespace orvant
