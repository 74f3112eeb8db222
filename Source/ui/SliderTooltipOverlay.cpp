/*
 * Draws a slider's value bubble on a transparent layer that lets mouse clicks through. Showing the
 * bubble stores its image, font, text and anchor limits; later moves and rewordings change that
 * state and repaint while it shows. Nothing is laid out in advance: each paint derives the
 * rectangle from the anchors, pushes it inside the overlay and takes both the image's place and
 * the text box from the result.
 */
#include "SliderTooltipOverlay.h"

namespace orvant
{

namespace
{
    constexpr float bubbleLeftOfPath = 2.0f;
    constexpr float bubbleBottomBelowAnchor = 4.0f;

    // The image's lower part is shadow: the text sits in the pill above it.
    constexpr float textInsetX = 4.0f, textInsetY = 2.0f;
    // For a 60 x 40 bubble at (0, 0), the insets and this shift give a text box from (2, -8) to
    // (54, 28), so the text centres on (28, 10) instead of (30, 20).
    constexpr float textShiftX = -2.0f, textShiftY = -10.0f;
}

SliderTooltipOverlay::SliderTooltipOverlay()
{
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
}

void SliderTooltipOverlay::showTooltip (const juce::Image& image, const juce::Font& font, const juce::String& text,
                                        juce::Point<float> startAnchorToUse, juce::Point<float> anchorToUse, float minY, float maxY)
{
    bubbleImage = image;
    bubbleFont = font;
    bubbleText = text;
    startAnchor = startAnchorToUse;
    minAnchorY = minY;
    maxAnchorY = maxY;
    // Only y is limited; minY must not exceed maxY.
    anchor = { anchorToUse.x, juce::jlimit (minAnchorY, maxAnchorY, anchorToUse.y) };
    // An invalid image keeps the bubble hidden, though the text and anchors are stored all the
    // same.
    isShowing = bubbleImage.isValid();
    repaint();
}

void SliderTooltipOverlay::updatePosition (juce::Point<float> point)
{
    anchor = { point.x, juce::jlimit (minAnchorY, maxAnchorY, point.y) };

    if (isShowing)
        repaint();
}

void SliderTooltipOverlay::updateText (const juce::String& text)
{
    bubbleText = text;

    if (isShowing)
        repaint();
}

void SliderTooltipOverlay::hideTooltip()
{
    if (! isShowing)
        return;

    isShowing = false;
    minAnchorY = -std::numeric_limits<float>::infinity();
    maxAnchorY = std::numeric_limits<float>::infinity();
    repaint();
}

float SliderTooltipOverlay::getTooltipWidth() const noexcept
{
    // Artwork is drawn at half its pixel size. The division is done in integers before the cast,
    // so an image 61 pixels wide gives 30.
    return bubbleImage.isValid() ? static_cast<float> (bubbleImage.getWidth() / 2) : 0.0f;
}

float SliderTooltipOverlay::getTooltipHeight() const noexcept
{
    return bubbleImage.isValid() ? static_cast<float> (bubbleImage.getHeight() / 2) : 0.0f;
}

juce::Rectangle<float> SliderTooltipOverlay::computeTooltipBounds() const noexcept
{
    const float height = getTooltipHeight();
    // The left edge comes from the start anchor, so sideways movement of the current anchor does
    // not shift the bubble. With an anchor y of 200 and a height of 40, the top is at 164 and the
    // bottom at 204.
    return { startAnchor.x - bubbleLeftOfPath, anchor.y + bubbleBottomBelowAnchor - height, getTooltipWidth(), height };
}

juce::Rectangle<float> SliderTooltipOverlay::keptInside() const noexcept
{
    auto r = computeTooltipBounds();
    // The far edge is limited first and zero last, so a bubble larger than the overlay is pinned
    // to the top left. In a 413 wide overlay, a 60 wide bubble at x 380 moves to 353.
    r.setPosition (juce::jmax (0.0f, juce::jmin (static_cast<float> (getWidth()) - r.getWidth(), r.getX())),
                   juce::jmax (0.0f, juce::jmin (static_cast<float> (getHeight()) - r.getHeight(), r.getY())));
    return r;
}

juce::Rectangle<int> SliderTooltipOverlay::getDrawnBounds() const noexcept
{
    const auto r = keptInside();
    return { static_cast<int> (r.getX()), static_cast<int> (r.getY()),
             static_cast<int> (r.getWidth()), static_cast<int> (r.getHeight()) };
}

juce::Rectangle<float> SliderTooltipOverlay::getTextBounds() const noexcept
{
    return keptInside().reduced (textInsetX, textInsetY).translated (textShiftX, textShiftY);
}

void SliderTooltipOverlay::paint (juce::Graphics& g)
{
    if (! isShowing || ! bubbleImage.isValid())
        return;

    const auto drawn = getDrawnBounds();
    g.drawImage (bubbleImage, drawn.getX(), drawn.getY(), drawn.getWidth(), drawn.getHeight(),
                 0, 0, bubbleImage.getWidth(), bubbleImage.getHeight(), false);

    g.setColour (juce::Colours::white);
    g.setFont (bubbleFont);
    g.drawText (bubbleText, getTextBounds(), juce::Justification::centred, false);
}

} // namespace orvant
