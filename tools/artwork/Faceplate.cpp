#include "ArtworkDrawing.h"

#include <cmath>

namespace ArtworkDrawing
{
    namespace
    {
        //==============================================================================
        void drawGround (Graphics& g)
        {
            g.setGradientFill (juce::ColourGradient (groundTop, 0.0f, 0.0f, groundBottom, 0.0f, static_cast<float> (windowHeight), false));
            g.fillAll();

            // A faint vignette keeps the eye on the panel.
            juce::ColourGradient vignette (Colour (0x00000000), 206.0f, 217.0f, Colour (0x22705a44), 0.0f, 0.0f, true);
            g.setGradientFill (vignette);
            g.fillAll();
        }

        void drawPanel (Graphics& g)
        {
            Path panel;
            panel.addRoundedRectangle (panelBounds, panelCorner);

            softShadow (g, panel, Colour (0x30543c28), 14.0f, { 0.0f, 7.0f });
            softShadow (g, panel, Colour (0x18543c28), 3.0f, { 0.0f, 1.5f });

            g.setGradientFill (juce::ColourGradient (panelTop, 0.0f, panelBounds.getY(), panelBottom, 0.0f, panelBounds.getBottom(), false));
            g.fillPath (panel);

            // Light from above: a soft sheen on the upper half and a bright lip on the top edge.
            juce::ColourGradient sheen (Colour (0x30ffffff), 206.0f, 60.0f, Colour (0x00ffffff), 206.0f, 260.0f, false);
            g.setGradientFill (sheen);
            g.fillPath (panel);

            g.setGradientFill (juce::ColourGradient (Colour (0xb0ffffff), 0.0f, panelBounds.getY(), Colour (0x10ffffff), 0.0f, panelBounds.getBottom(), false));
            g.strokePath (panel, juce::PathStrokeType (1.2f));

            Path inner;
            inner.addRoundedRectangle (panelBounds.reduced (7.0f), panelCorner - 7.0f);
            g.setColour (Colour (0x14543c28));
            g.strokePath (inner, juce::PathStrokeType (1.0f));
        }

        void drawLogo (Graphics& g)
        {
            // The mark: a ring cut by three rising strokes, like a room answering a sound.
            const float r = 11.5f;
            Path ring;
            ring.addCentredArc (logoCentre.x, logoCentre.y, r, r, 0.0f, 0.55f, juce::MathConstants<float>::twoPi - 0.55f, true);
            g.setColour (ink);
            g.strokePath (ring, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

            for (int i = 0; i < 3; ++i)
            {
                const float x = logoCentre.x - 5.0f + 5.0f * static_cast<float> (i);
                const float h = 5.0f + 3.0f * static_cast<float> (i == 1 ? 2 : 1);
                g.setColour (i == 1 ? copper : ink);
                g.drawLine (x, logoCentre.y + h * 0.5f, x, logoCentre.y - h * 0.5f, 2.0f);
            }

            g.setColour (inkSoft);
            drawSpacedText (g, "ZANTORI AUDIO", lato (6.2f, "Bold"), 0.32f, { logoCentre.x, 79.0f });

            g.setColour (ink);
            drawSpacedText (g, "ORVANT", lato (27.0f, "Light"), 0.42f, { 216.0f, 122.0f });

            g.setColour (copper.withAlpha (0.8f));
            g.fillRoundedRectangle (206.0f, 131.0f, 20.0f, 1.6f, 0.8f);
        }

        /** A recessed slot with its scale; side is +1 for ticks on the right and marks on the left, -1 mirrored. */
        void drawSlot (Graphics& g, float x, float side, const juce::String& label, const juce::String& topMark, const juce::String& bottomMark)
        {
            const Rectangle<float> groove { x - slotWidth * 0.5f, slotTop - 9.0f, slotWidth, slotBottom - slotTop + 18.0f };

            // Recessed groove: dark top-left, lit lip at the bottom right.
            g.setColour (Colour (0x66ffffff));
            g.fillRoundedRectangle (groove.translated (0.6f, 1.0f).expanded (0.6f), slotWidth * 0.5f + 0.6f);
            g.setGradientFill (juce::ColourGradient (grooveDark, groove.getX(), 0.0f, grooveLight, groove.getRight(), 0.0f, false));
            g.fillRoundedRectangle (groove, slotWidth * 0.5f);

            juce::ColourGradient depth (Colour (0x55402c1c), 0.0f, groove.getY(), Colour (0x00402c1c), 0.0f, groove.getY() + 14.0f, false);
            g.setGradientFill (depth);
            g.fillRoundedRectangle (groove, slotWidth * 0.5f);

            // Scale: a tick every tenth of the travel, longer at the ends and the middle.
            for (int i = 0; i <= 10; ++i)
            {
                const float y = slotTop + (slotBottom - slotTop) * static_cast<float> (i) / 10.0f;
                const float length = (i % 5 == 0) ? 7.0f : 4.0f;
                g.setColour (inkSoft.withAlpha (i % 5 == 0 ? 0.75f : 0.45f));
                const float tickStart = x + side * (slotWidth * 0.5f + 7.0f);
                g.fillRect (Rectangle<float> (side > 0 ? tickStart : tickStart - length, y - 0.5f, length, 1.0f));
            }

            g.setColour (inkSoft);
            drawSpacedText (g, topMark, lato (6.0f, "Bold"), 0.2f, { x - side * 20.0f, slotTop + 2.0f });
            drawSpacedText (g, bottomMark, lato (6.0f, "Bold"), 0.2f, { x - side * 20.0f, slotBottom + 2.0f });

            g.setColour (ink);
            drawSpacedText (g, label, lato (8.5f, "Bold"), 0.35f, { x, labelBaseline });
        }

        void drawSphere (Graphics& g)
        {
            const auto c = sphereCentre;
            const float r = sphereRadius;

            // The dial's scale: dots along the knob's 264 degree sweep.
            for (int i = 0; i <= 22; ++i)
            {
                const float degrees = knobStartDegrees + knobSweepDegrees * static_cast<float> (i) / 22.0f;
                const float a = juce::degreesToRadians (degrees);
                const float rr = r + 10.0f;
                const Point<float> p { c.x + rr * std::sin (a), c.y - rr * std::cos (a) };
                const bool major = (i % 11 == 0);
                g.setColour (major ? copper : inkSoft.withAlpha (0.55f));
                const float d = major ? 2.6f : 1.6f;
                g.fillEllipse (p.x - d * 0.5f, p.y - d * 0.5f, d, d);
            }

            // A shallow socket the sphere sits in.
            const float socketRadius = r + 4.5f;
            g.setGradientFill (juce::ColourGradient (Colour (0xffb9a996), c.x, c.y - socketRadius, Colour (0xfff3ece3), c.x, c.y + socketRadius, false));
            g.fillEllipse (c.x - socketRadius, c.y - socketRadius, 2 * socketRadius, 2 * socketRadius);

            Path body;
            body.addEllipse (c.x - r, c.y - r, 2 * r, 2 * r);
            softShadow (g, body, Colour (0x40402818), 4.0f, { 0.8f, 3.0f });

            // Glass: a clear core high on the left, depth and a cooler tint towards the rim.
            juce::ColourGradient base (Colour (0xfffdfbf8), c.x - r * 0.3f, c.y - r * 0.4f, Colour (0xffb7a590), c.x + r * 0.55f, c.y + r * 1.05f, true);
            base.addColour (0.45, Colour (0xffeee5da));
            base.addColour (0.8, Colour (0xffd3c4b2));
            g.setGradientFill (base);
            g.fillPath (body);

            // Light passing through gathers in a bright crescent on the lower edge.
            juce::ColourGradient caustic (Colour (0x00fffaf2), c.x, c.y + r * 0.25f, Colour (0xc0fffbf5), c.x, c.y + r * 0.95f, false);
            g.setGradientFill (caustic);
            g.fillEllipse (c.x - r * 0.7f, c.y + r * 0.22f, r * 1.4f, r * 0.72f);

            juce::ColourGradient rim (Colour (0x00000000), c.x, c.y, Colour (0x705a4030), c.x + r, c.y, true);
            rim.addColour (0.78, Colour (0x00000000));
            g.setGradientFill (rim);
            g.fillPath (body);

            g.setColour (Colour (0x55ffffff));
            g.strokePath (body, juce::PathStrokeType (0.9f));

            // Window reflection: a soft bright arc high on the left and a small glint.
            specularHighlight (g, c, r, Colour (0xf5ffffff), { -0.42f, -0.58f }, { -0.8f, -0.86f, 0.98f, 0.64f });
            g.setColour (Colour (0xd0ffffff));
            g.fillEllipse (c.x + r * 0.42f, c.y + r * 0.38f, r * 0.12f, r * 0.08f);

            g.setColour (ink);
            drawSpacedText (g, "MIX", lato (8.5f, "Bold"), 0.35f, { c.x, labelBaseline });
        }
    }

    Image drawFaceplate()
    {
        constexpr float scale = 3.0f;
        Image image (Image::ARGB, 1239, 1302, true);
        {
            Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            drawGround (g);
            drawPanel (g);
        }

        addGrain (image, 0.035f, 7);

        Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        drawLogo (g);
        drawSlot (g, hueSlotX, 1.0f, "HUE", "BRIGHT", "DARK");
        drawSlot (g, expanseSlotX, -1.0f, "EXPANSE", "30 S", "5 S");
        drawSphere (g);

        g.setColour (inkSoft.withAlpha (0.7f));
        drawSpacedText (g, "STEREO REVERB", lato (5.6f, "Bold"), 0.5f, { 206.0f, 376.0f });
        return image;
    }

    /** Where the glow must not show: the panel half-opaque, the sphere fully opaque. */
    Image drawGlowMask()
    {
        Image image = blankImage (350, 364);
        Graphics g (image);
        g.setColour (Colour (0x8cffffff));
        g.fillRoundedRectangle (0.0f, 0.0f, 350.0f, 364.0f, panelCorner);
        g.setColour (juce::Colours::white);
        const auto c = sphereCentre - panelBounds.getPosition();
        g.fillEllipse (c.x - sphereRadius, c.y - sphereRadius, 2 * sphereRadius, 2 * sphereRadius);
        return image;
    }

    /** The faceplate as the window draws it at its own size (scale 1) or on a screen showing two
        pixels per point (scale 2), drawn the way the window would draw the full one there (onto
        its black): such a window decodes and draws a ninth or four ninths of the pixels, with the
        same result. */
    Image drawFaceplateAtScale (int scale)
    {
        const auto full = drawFaceplate();
        Image image (Image::RGB, windowWidth * scale, windowHeight * scale, true);
        Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (static_cast<float> (scale)));
        g.drawImage (full, 0, 0, windowWidth, windowHeight, 0, 0, full.getWidth(), full.getHeight(), false);
        return image;
    }
}
