/*
 * Drawing helpers shared by the artwork: a font, letter-spaced text, soft shadows, grain,
 * highlights and empty canvases. The ones taking a Graphics work in whatever units its transform
 * sets, while the grain works on the image's raw pixels. A shadow also fills the shape itself, so
 * it has to be drawn before the body that covers it.
 */
#include "ArtworkDrawing.h"

#include "core/JuceCompat.h"

namespace ArtworkDrawing
{
    juce::Font lato (float height, const juce::String& style)
    {
        auto font = orvant::JuceCompat::makeFont ("Lato", height, juce::Font::plain);
        font.setTypefaceStyle (style);
        return font;
    }

    void drawSpacedText (Graphics& g, const juce::String& text, juce::Font font, float tracking, Point<float> baselineCentre)
    {
        // The factor is a proportion of the font height, and font is a copy, so the caller's font
        // keeps its spacing.
        font.setExtraKerningFactor (tracking);
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        const auto bounds = glyphs.getBoundingBox (0, -1, false);
        // The last glyph's trailing spacing would pull the text off centre.
        const float trailing = font.getHeight() * tracking;
        // At height 7 and tracking 0.28 the trailing gap is 1.96, so leaving it in would shift the
        // text 0.98 to the left.
        glyphs.moveRangeOfGlyphs (0, -1, baselineCentre.x - (bounds.getWidth() - trailing) * 0.5f - bounds.getX(), baselineCentre.y);
        glyphs.draw (g);
    }

    void softShadow (Graphics& g, const Path& shape, Colour colour, float radius, Point<float> offset)
    {
        constexpr int layers = 14;
        // Runs from the widest, faintest layer to the narrowest, strongest one. The stroke is
        // twice grow because half of it falls inside the outline.
        for (int i = layers; i > 0; --i)
        {
            const float grow = radius * static_cast<float> (i) / layers;
            Path layer (shape);
            layer.applyTransform (juce::AffineTransform::translation (offset));
            g.setColour (colour.withMultipliedAlpha (1.0f / layers * 1.6f * (1.0f - static_cast<float> (i - 1) / layers)));
            g.strokePath (layer, juce::PathStrokeType (grow * 2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            g.fillPath (layer);
        }
    }

    void addGrain (Image& image, float amount, juce::int64 seed)
    {
        juce::Random random (seed);
        Image::BitmapData pixels (image, Image::BitmapData::readWrite);

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                auto colour = pixels.getPixelColour (x, y);
                // Transparent pixels take no random number, so the grain depends on the image's
                // transparency as well as the seed.
                if (colour.getAlpha() == 0)
                    continue;

                const float delta = (random.nextFloat() - 0.5f) * amount;
                colour = delta > 0.0f ? colour.brighter (delta) : colour.darker (-delta);
                pixels.setPixelColour (x, y, colour);
            }
    }

    void specularHighlight (Graphics& g, Point<float> c, float r, Colour colour, Point<float> focus, Rectangle<float> ellipse)
    {
        // Fades to the same colour at zero alpha, so the edge does not turn grey.
        juce::ColourGradient spec (colour, c.x + r * focus.x, c.y + r * focus.y, colour.withAlpha (0.0f), c.x - r * 0.05f, c.y - r * 0.05f, true);
        g.setGradientFill (spec);
        g.fillEllipse (c.x + r * ellipse.getX(), c.y + r * ellipse.getY(), r * ellipse.getWidth(), r * ellipse.getHeight());
    }

    Image blankImage (int width, int height)
    {
        return Image (Image::ARGB, width, height, true);
    }
}
