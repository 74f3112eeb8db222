#include "Artwork.h"

#include <array>
#include <cmath>

namespace
{
    using juce::Colour;
    using juce::Graphics;
    using juce::Image;
    using juce::Path;
    using juce::Point;
    using juce::Rectangle;

    // Window geometry (413 x 434), shared with the editor's fixed layout.
    const Rectangle<float> panelBounds { 31.0f, 35.0f, 350.0f, 364.0f };
    constexpr float panelCorner = 38.0f;
    const Point<float> sphereCentre { 211.0f, 258.0f };
    constexpr float sphereRadius = 49.0f;
    constexpr float hueSlotX = 130.5f, expanseSlotX = 295.5f;
    constexpr float slotTop = 205.0f, slotBottom = 300.0f;
    constexpr float slotWidth = 9.0f;
    constexpr float labelBaseline = 333.0f;
    const Point<float> logoCentre { 221.0f, 54.0f };
    constexpr float knobSweepDegrees = 264.0f;
    constexpr float knobStartDegrees = 228.0f;   // clockwise from twelve o'clock

    // Palette: warm paper, umber ink, one copper accent.
    const Colour groundTop { 0xfff1eae1 }, groundBottom { 0xffe6dccf };
    const Colour panelTop { 0xffebe2d6 }, panelBottom { 0xffdcd0c0 };
    const Colour ink { 0xff4d3e32 }, inkSoft { 0xff8a7763 };
    const Colour copper { 0xffb4683a }, copperLight { 0xffd99a6c };
    const Colour grooveDark { 0xffa3927f }, grooveLight { 0xffd8ccbd };

    juce::Font lato (float height, const juce::String& style)
    {
        juce::Font font ("Lato", height, juce::Font::plain);
        font.setTypefaceStyle (style);
        return font;
    }

    /** Text with extra letter spacing, centred on a point's x with its baseline at the point's y. */
    void drawSpacedText (Graphics& g, const juce::String& text, juce::Font font, float tracking, Point<float> baselineCentre)
    {
        font.setExtraKerningFactor (tracking);
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        const auto bounds = glyphs.getBoundingBox (0, -1, false);
        // The last glyph's trailing spacing would pull the text off centre.
        const float trailing = font.getHeight() * tracking;
        glyphs.moveRangeOfGlyphs (0, -1, baselineCentre.x - (bounds.getWidth() - trailing) * 0.5f - bounds.getX(), baselineCentre.y);
        glyphs.draw (g);
    }

    /** Soft shadow of a shape, blurred by drawing it repeatedly with falling alpha. */
    void softShadow (Graphics& g, const Path& shape, Colour colour, float radius, Point<float> offset)
    {
        constexpr int layers = 14;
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

    /** A fine, fixed grain, so large fills read as a printed surface rather than flat colour. */
    void addGrain (Image& image, float amount, juce::int64 seed)
    {
        juce::Random random (seed);
        Image::BitmapData pixels (image, Image::BitmapData::readWrite);

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                auto colour = pixels.getPixelColour (x, y);
                if (colour.getAlpha() == 0)
                    continue;

                const float delta = (random.nextFloat() - 0.5f) * amount;
                colour = delta > 0.0f ? colour.brighter (delta) : colour.darker (-delta);
                pixels.setPixelColour (x, y, colour);
            }
    }

    /** A specular highlight on a round body of radius r about c: a radial fade from a focus up
        and left of the centre, filling an ellipse given in units of r relative to c. */
    void specularHighlight (Graphics& g, Point<float> c, float r, Colour colour, Point<float> focus, Rectangle<float> ellipse)
    {
        juce::ColourGradient spec (colour, c.x + r * focus.x, c.y + r * focus.y, colour.withAlpha (0.0f), c.x - r * 0.05f, c.y - r * 0.05f, true);
        g.setGradientFill (spec);
        g.fillEllipse (c.x + r * ellipse.getX(), c.y + r * ellipse.getY(), r * ellipse.getWidth(), r * ellipse.getHeight());
    }

    Image blankImage (int width, int height)
    {
        return Image (Image::ARGB, width, height, true);
    }

    //==============================================================================
    void drawGround (Graphics& g)
    {
        g.setGradientFill (juce::ColourGradient (groundTop, 0.0f, 0.0f, groundBottom, 0.0f, 434.0f, false));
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

    //==============================================================================
    /** Slider thumb: a pearl whose visible centre sits 10 px left of and 12 px above the
        drawn image's centre, where the slider's hit area and mouse offset expect it. */
    Image drawSliderBall()
    {
        Image image = blankImage (142, 143);
        Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (2.0f));

        const Point<float> c { 71.0f * 0.5f - 10.0f, 71.5f * 0.5f - 12.0f };
        const float r = 11.5f;

        Path ball;
        ball.addEllipse (c.x - r, c.y - r, 2 * r, 2 * r);
        softShadow (g, ball, Colour (0x45402818), 6.0f, { 3.5f, 4.5f });

        juce::ColourGradient pearl (Colour (0xfffffdfa), c.x - r * 0.4f, c.y - r * 0.45f, Colour (0xffcdbfb2), c.x + r * 0.7f, c.y + r * 0.9f, true);
        pearl.addColour (0.55, Colour (0xffefe6dd));
        g.setGradientFill (pearl);
        g.fillPath (ball);

        // A warm sheen low on the right, as on real nacre.
        juce::ColourGradient sheen (Colour (0x55e8b894), c.x + r * 0.5f, c.y + r * 0.55f, Colour (0x00e8b894), c.x, c.y, true);
        g.setGradientFill (sheen);
        g.fillPath (ball);

        g.setColour (Colour (0x33503a28));
        g.strokePath (ball, juce::PathStrokeType (0.6f));

        specularHighlight (g, c, r, Colour (0xf0ffffff), { -0.38f, -0.42f }, { -0.75f, -0.8f, 0.8f, 0.6f });
        return image;
    }

    /** Knob indicator: one brown stroke below-left of the centre at the minimum, pointing at it. */
    Image drawKnobStroke()
    {
        Image image = blankImage (260, 260);
        Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (2.0f));

        const Point<float> c { 65.0f, 65.0f };
        const float a = juce::degreesToRadians (knobStartDegrees);
        const Point<float> direction { std::sin (a), -std::cos (a) };
        const auto inner = c + direction * 24.0f;
        const auto outer = c + direction * 41.0f;

        g.setColour (Colour (0x30000000));
        g.drawLine ({ inner.translated (0.4f, 0.8f), outer.translated (0.4f, 0.8f) }, 4.2f);
        Path stroke;
        stroke.startNewSubPath (inner);
        stroke.lineTo (outer);
        g.setColour (Colour (0xff6a4630));
        g.strokePath (stroke, juce::PathStrokeType (3.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        return image;
    }

    //==============================================================================
    const std::array<const char*, 3> styleWords { "CANYON", "CATHEDRAL", "INFERNO" };
    const std::array<const char*, 3> styleFileWords { "canyon", "cathedral", "inferno" };

    /** The two styles an open list offers: the others, in ascending order. */
    std::array<size_t, 2> visibleOptions (int selected)
    {
        std::array<size_t, 2> options {};
        size_t n = 0;
        for (int s = 0; s < 3; ++s)
            if (s != selected)
                options[n++] = static_cast<size_t> (s);
        return options;
    }

    void drawChevron (Graphics& g, Point<float> centre, Colour colour)
    {
        Path chevron;
        chevron.startNewSubPath (centre.x - 3.2f, centre.y - 1.6f);
        chevron.lineTo (centre.x, centre.y + 1.6f);
        chevron.lineTo (centre.x + 3.2f, centre.y - 1.6f);
        g.setColour (colour);
        g.strokePath (chevron, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    /** The closed selector: a pill spanning image columns 40..234 and rows 37..68. */
    Image drawClosedPill (int style, bool hovered)
    {
        Image image = blankImage (276, 135);
        Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (2.0f));

        const Rectangle<float> pill { 20.0f, 18.5f, 97.0f, 15.5f };
        Path shape;
        shape.addRoundedRectangle (pill, pill.getHeight() * 0.5f);
        softShadow (g, shape, Colour (hovered ? 0x40603a20 : 0x30402818), 5.0f, { 0.0f, 2.5f });

        const Colour top = hovered ? Colour (0xfffffaf4) : Colour (0xfff8f3ec);
        const Colour bottom = hovered ? Colour (0xfff3e3d3) : Colour (0xffe9dfd3);
        g.setGradientFill (juce::ColourGradient (top, 0.0f, pill.getY(), bottom, 0.0f, pill.getBottom(), false));
        g.fillPath (shape);

        g.setColour (hovered ? copper.withAlpha (0.85f) : Colour (0x40503a28));
        g.strokePath (shape, juce::PathStrokeType (hovered ? 0.9f : 0.6f));

        g.setColour (hovered ? copper : ink);
        drawSpacedText (g, styleWords[static_cast<size_t> (style)], lato (7.0f, "Bold"), 0.28f, { pill.getCentreX() - 4.0f, pill.getCentreY() + 2.5f });
        drawChevron (g, { pill.getRight() - 10.0f, pill.getCentreY() }, hovered ? copper : inkSoft);
        return image;
    }

    /** The open list: two rows below the pill, opaque from image row 16, split where the
        selector's hit test splits them. */
    constexpr int openListHeight = 179;

    Image drawOpenList (int selected, int litRow)
    {
        // Every style's list the same: two rows at their full height.
        Image image = blankImage (276, openListHeight);
        Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (2.0f));

        const float top = 8.0f;
        const float split = 30.25f;      // local y 64.25 in the selector
        const float bottom = 56.0f;
        const Rectangle<float> list { 20.0f, top, 97.0f, bottom - top };

        Path shape;
        shape.addRoundedRectangle (list, 7.5f);
        softShadow (g, shape, Colour (0x38402818), 7.0f, { 0.0f, 3.5f });
        g.setGradientFill (juce::ColourGradient (Colour (0xfffbf7f1), 0.0f, list.getY(), Colour (0xffeee5da), 0.0f, list.getBottom(), false));
        g.fillPath (shape);
        g.setColour (Colour (0x40503a28));
        g.strokePath (shape, juce::PathStrokeType (0.6f));

        const auto options = visibleOptions (selected);

        const std::array<Rectangle<float>, 2> rows { Rectangle<float> (list.getX(), top, list.getWidth(), split - top),
                                                     Rectangle<float> (list.getX(), split, list.getWidth(), bottom - split) };

        for (size_t row = 0; row < 2; ++row)
        {
            const auto area = rows[row];
            const bool lit = static_cast<int> (row) == litRow;

            if (lit)
            {
                Path highlight;
                highlight.addRoundedRectangle (area.reduced (3.0f, 2.0f), 5.0f);
                g.setGradientFill (juce::ColourGradient (copperLight.withAlpha (0.55f), 0.0f, area.getY(), copper.withAlpha (0.45f), 0.0f, area.getBottom(), false));
                g.fillPath (highlight);
            }

            g.setColour (lit ? Colour (0xff3b2416) : ink.withAlpha (0.8f));
            drawSpacedText (g, styleWords[options[row]], lato (6.6f, "Bold"), 0.28f, { area.getCentreX(), area.getCentreY() + 2.3f });
        }

        g.setColour (Colour (0x26503a28));
        g.fillRect (Rectangle<float> (list.getX() + 10.0f, split - 0.3f, list.getWidth() - 20.0f, 0.6f));
        return image;
    }

    /** A value bubble: a dark pill in the upper part, a soft shadow below it. */
    Image drawTooltip (int width, int height)
    {
        Image image = blankImage (width, height);
        Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (2.0f));

        // The overlay centres its text 2 px left of and 10 px above the drawn image's centre.
        const float w = static_cast<float> (width) * 0.5f, h = static_cast<float> (height) * 0.5f;
        const float pillHeight = h * 0.46f;
        const Rectangle<float> pill { 4.0f, h * 0.5f - 10.0f - pillHeight * 0.5f, w - 12.0f, pillHeight };
        Path shape;
        shape.addRoundedRectangle (pill, pill.getHeight() * 0.5f);

        softShadow (g, shape, Colour (0x50281a10), 7.0f, { 0.0f, 5.0f });
        g.setGradientFill (juce::ColourGradient (Colour (0xff4a3b30), 0.0f, pill.getY(), Colour (0xff2c231c), 0.0f, pill.getBottom(), false));
        g.fillPath (shape);
        g.setColour (Colour (0x30ffffff));
        g.drawLine (pill.getX() + pill.getHeight() * 0.5f, pill.getY() + 0.7f, pill.getRight() - pill.getHeight() * 0.5f, pill.getY() + 0.7f, 0.6f);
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
        Image image (Image::RGB, 413 * scale, 434 * scale, true);
        Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (static_cast<float> (scale)));
        g.drawImage (full, 0, 0, 413, 434, 0, 0, full.getWidth(), full.getHeight(), false);
        return image;
    }

    juce::String openListName (int selected, int lit)
    {
        return juce::String ("new_dropdown_open/dropdown_open_if_") + styleFileWords[static_cast<size_t> (selected)] + "_"
               + styleFileWords[visibleOptions (selected)[static_cast<size_t> (lit)]] + "_hovered.png";
    }
}

namespace Artwork
{
    std::vector<Resource> allResources()
    {
        std::vector<Resource> resources {
            { "ORVANT_2_BG_2.png", 1239, 1302, drawFaceplate },
            { "ORVANT_2_BG_2_window_size.png", 413, 434, [] { return drawFaceplateAtScale (1); } },
            { "ORVANT_2_BG_2_at_2x.png", 826, 868, [] { return drawFaceplateAtScale (2); } },
            { "glow_mask.png", 350, 364, drawGlowMask },
            { "slider_ball_with_line.png", 142, 143, drawSliderBall },
            { "knob_line_2_new.png", 260, 260, drawKnobStroke },
            { "ToolTip_Immerse2.png", 153, 113, [] { return drawTooltip (153, 113); } },
            { "ToolTip_Hue2.png", 189, 113, [] { return drawTooltip (189, 113); } },
            { "ToolTip_Expanse2.png", 141, 113, [] { return drawTooltip (141, 113); } },
            { "ToolTip.png", 204, 136, [] { return drawTooltip (204, 136); } },
        };

        for (int style = 0; style < 3; ++style)
        {
            const juce::String base = juce::String ("dropdown_") + styleFileWords[static_cast<size_t> (style)] + "_selected";
            resources.push_back ({ base + ".png", 276, 135, [style] { return drawClosedPill (style, false); } });
            resources.push_back ({ base + "_hovered.png", 276, 135, [style] { return drawClosedPill (style, true); } });
        }

        for (int selected = 0; selected < 3; ++selected)
            for (int lit = 0; lit < 2; ++lit)
                resources.push_back ({ openListName (selected, lit), 276, openListHeight,
                                       [selected, lit] { return drawOpenList (selected, lit); } });

        return resources;
    }

    juce::Image composePreview (const std::function<juce::Image (const juce::String&)>& imageNamed)
    {
        constexpr float scale = 2.0f;
        juce::Image preview (juce::Image::ARGB, 413 * 2, 434 * 2, true);
        juce::Graphics g (preview);
        g.addTransform (juce::AffineTransform::scale (scale));

        const auto drawHalf = [&g] (const juce::Image& image, float x, float y)
        {
            g.drawImage (image, { x, y, image.getWidth() * 0.5f, image.getHeight() * 0.5f });
        };

        g.drawImage (imageNamed ("ORVANT_2_BG_2.png"), { 0.0f, 0.0f, 413.0f, 434.0f });

        // The style selector at (148, 145), pill at local (0, 7).
        drawHalf (imageNamed ("dropdown_cathedral_selected_hovered.png"), 148.0f, 145.0f + 7.0f);

        // Slider balls: drawn 71 x 71 centred on their track points (track y 217 is the top, 312 the bottom).
        const auto ball = imageNamed ("slider_ball_with_line.png");
        const float hueBallY = 290.0f;
        drawHalf (ball, std::floor (140.5f - 35.5f), std::floor (hueBallY - 35.75f));
        drawHalf (ball, std::floor (305.5f - 35.5f), std::floor (240.0f - 35.75f));

        // Knob stroke at 25 %: rotated about (211, 258), 70 % opacity.
        const auto stroke = imageNamed ("knob_line_2_new.png");
        const float angle = 4.6076694f * 0.25f;
        g.setOpacity (0.7f);
        g.drawImageTransformed (stroke, juce::AffineTransform::scale (0.5f).translated (-65.0f, -65.0f).rotated (angle).translated (211.0f, 258.0f));
        g.setOpacity (1.0f);

        // A value bubble beside the Hue ball, with its text.
        // The selector open (Cathedral selected, Canyon lit), cut at the component's 100 px height.
        {
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (juce::Rectangle<int> (148, 145, 130, 100));
            drawHalf (imageNamed ("new_dropdown_open/dropdown_open_if_cathedral_canyon_hovered.png"), 148.0f, 145.0f + 34.0f);
        }

        // Bubble: left edge 2 px left of the ball path, bottom 4 px below the anchor.
        const auto bubble = imageNamed ("ToolTip_Hue2.png");
        const juce::Rectangle<float> bubbleArea { 140.5f - 2.0f, hueBallY + 4.0f - bubble.getHeight() * 0.5f,
                                                  bubble.getWidth() * 0.5f, bubble.getHeight() * 0.5f };
        drawHalf (bubble, std::floor (bubbleArea.getX()), std::floor (bubbleArea.getY()));
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font ("Liberation Sans", 12.0f, juce::Font::plain));
        g.drawText ("Bright", bubbleArea.reduced (4.0f, 2.0f).translated (-2.0f, -10.0f), juce::Justification::centred, false);


        return preview;
    }
}
