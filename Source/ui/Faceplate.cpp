#include "Faceplate.h"

#include "EditorArtwork.h"

#include <BinaryData.h>

namespace orvant
{

namespace
{
    const juce::Colour fallbackFill { 240, 235, 229 };
}

Faceplate::Faceplate()
{
    setSize (width, height);
    setOpaque (true);
    atWindowSize = loadImage ("ORVANT_2_BG_2_window_size.png", BinaryData::ORVANT_2_BG_2_window_size_png,
                              BinaryData::ORVANT_2_BG_2_window_size_pngSize);
}

const juce::Image& Faceplate::imageFor (float pixelScale)
{
    if (pixelScale <= 1.0f && atWindowSize.isValid())
        return atWindowSize;

    // Each faceplate is decoded only when a screen needs it: decoding is most of what opening a
    // window costs. Up to 200 % the one drawn for two pixels per point (at 200 % it is drawn pixel
    // for pixel); beyond, the full one (three times the window's size).
    if (pixelScale <= 2.0f)
    {
        if (! at2x.isValid())
            at2x = loadImage ("ORVANT_2_BG_2_at_2x.png", BinaryData::ORVANT_2_BG_2_at_2x_png, BinaryData::ORVANT_2_BG_2_at_2x_pngSize);

        if (at2x.isValid())
            return at2x;
    }

    if (! full.isValid())
        full = loadImage ("ORVANT_2_BG_2.png", BinaryData::ORVANT_2_BG_2_png, BinaryData::ORVANT_2_BG_2_pngSize);

    return full;
}

void Faceplate::paint (juce::Graphics& g)
{
    const auto& image = imageFor (g.getInternalContext().getPhysicalPixelScaleFactor());

    if (image.isValid())
        g.drawImage (image, 0, 0, width, height, 0, 0, image.getWidth(), image.getHeight(), false);
    else
        g.fillAll (fallbackFill);
}

void Faceplate::paintSurround (juce::Graphics& g, juce::Rectangle<float> placed, juce::Rectangle<float> area)
{
    const auto& image = imageFor (g.getInternalContext().getPhysicalPixelScaleFactor());

    if (! image.isValid())
    {
        g.setColour (fallbackFill);
        g.fillRect (area);
        return;
    }

    const auto edges = image.getBounds().toFloat();
    const auto columns = [&] (float x, float w) { return juce::Rectangle<float> (x, 0.0f, w, edges.getHeight()); };
    const auto rows = [&] (float y, float h) { return juce::Rectangle<float> (0.0f, y, edges.getWidth(), h); };

    // The strips and corners outside the faceplate, each with the one pixel of the image that
    // borders it, stretched over it.
    const float left = placed.getX() - area.getX(), right = area.getRight() - placed.getRight();
    const float top = placed.getY() - area.getY(), bottom = area.getBottom() - placed.getBottom();

    struct Piece
    {
        juce::Rectangle<float> destination, source;
    };
    const Piece pieces[] {
        { { area.getX(), placed.getY(), left, placed.getHeight() }, columns (0.0f, 1.0f) },
        { { placed.getRight(), placed.getY(), right, placed.getHeight() }, columns (edges.getRight() - 1.0f, 1.0f) },
        { { placed.getX(), area.getY(), placed.getWidth(), top }, rows (0.0f, 1.0f) },
        { { placed.getX(), placed.getBottom(), placed.getWidth(), bottom }, rows (edges.getBottom() - 1.0f, 1.0f) },
        { { area.getX(), area.getY(), left, top }, { 0.0f, 0.0f, 1.0f, 1.0f } },
        { { placed.getRight(), area.getY(), right, top }, { edges.getRight() - 1.0f, 0.0f, 1.0f, 1.0f } },
        { { area.getX(), placed.getBottom(), left, bottom }, { 0.0f, edges.getBottom() - 1.0f, 1.0f, 1.0f } },
        { { placed.getRight(), placed.getBottom(), right, bottom }, { edges.getRight() - 1.0f, edges.getBottom() - 1.0f, 1.0f, 1.0f } },
    };

    for (const auto& piece : pieces)
    {
        if (piece.destination.getWidth() <= 0.0f || piece.destination.getHeight() <= 0.0f)
            continue;

        const auto source = piece.source.getSmallestIntegerContainer();
        g.drawImage (image.getClippedImage (source), piece.destination, juce::RectanglePlacement::stretchToFit);
    }
}

} // namespace orvant
