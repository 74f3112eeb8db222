#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

/** ORVANT's artwork, drawn with juce::Graphics at the pixel sizes the editor expects. */
namespace Artwork
{
    struct Resource
    {
        juce::String fileName; // relative to "ORVANT UI/"
        int width, height;
        std::function<juce::Image()> draw;
    };

    /** Every image the editor loads, in a fixed order. */
    std::vector<Resource> allResources();

    /** The window as it will look, composed from the images at the editor's positions,
        with the glow mask's outline; for checking that art and widget geometry agree. */
    juce::Image composePreview (const std::function<juce::Image (const juce::String&)>& imageNamed);
}
