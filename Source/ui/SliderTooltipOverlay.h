#pragma once

#include "core/JuceCompat.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>

namespace orvant
{

/** The value bubble of the slider being dragged, drawn over the whole editor so it can reach
    beyond the slider's bounds, and always kept inside the editor. Takes no mouse input. */
class SliderTooltipOverlay : public juce::Component
{
public:
    SliderTooltipOverlay();

    /** Shows the bubble; the anchor's y is held within [minY, maxY] until it is hidden. */
    void showTooltip (const juce::Image& image, const juce::Font& font, const juce::String& text,
                      juce::Point<float> startAnchorToUse, juce::Point<float> anchorToUse, float minY, float maxY);
    void updatePosition (juce::Point<float> point);
    void updateText (const juce::String& text);
    void hideTooltip();

    float getTooltipWidth() const noexcept;
    float getTooltipHeight() const noexcept;
    /** Where the bubble goes before it is kept inside the editor: its bottom 4 px below the
        anchor, its left edge 2 px left of the ball's path. */
    juce::Rectangle<float> computeTooltipBounds() const noexcept;

    void paint (juce::Graphics& g) override;

    // Inspection, for tests and diagnostics.
    bool isTooltipShowing() const noexcept { return isShowing; }
    const juce::String& getText() const noexcept { return bubbleText; }
    juce::Point<float> getAnchor() const noexcept { return anchor; }
    /** The bubble's rectangle as paint draws it, pushed inside the overlay. */
    juce::Rectangle<int> getDrawnBounds() const noexcept;
    /** The box the text is centred in. */
    juce::Rectangle<float> getTextBounds() const noexcept;

private:
    juce::Rectangle<float> keptInside() const noexcept;

    juce::Image bubbleImage;
    juce::Font bubbleFont = JuceCompat::makeFont (14.0f, juce::Font::plain);
    juce::String bubbleText;
    juce::Point<float> startAnchor;
    juce::Point<float> anchor;
    bool isShowing = false;
    float minAnchorY = -std::numeric_limits<float>::infinity();
    float maxAnchorY = std::numeric_limits<float>::infinity();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderTooltipOverlay)
};

} // namespace orvant
