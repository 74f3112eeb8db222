#pragma once

#include "WindowLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvant
{

/** The window's designed 413 × 434 faceplate, which the controls sit on, drawn from the image made
    for the screen's pixel density; and the surround that carries its outermost pixels on over
    whatever space a host gives beyond it, so that no host's window shows black or blank. */
class Faceplate : public juce::Component
{
public:
    static constexpr int width = WindowLayout::width, height = WindowLayout::height;

    Faceplate();

    void paint (juce::Graphics& g) override;

    /** Paints `area` outside `placed` (both in the coordinates of `g`) with the faceplate's edges
        drawn outwards: its border columns stretched sideways, its rows up and down, its corners
        over the corners. */
    void paintSurround (juce::Graphics& g, juce::Rectangle<float> placed, juce::Rectangle<float> area);

private:
    const juce::Image& imageFor (float pixelScale);

    juce::Image atWindowSize, at2x, full;
};

} // namespace orvant
