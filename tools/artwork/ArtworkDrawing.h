#pragma once

#include "ui/WindowLayout.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

/** What the artwork's images share: the window's geometry, the palette, the drawing helpers, and
    the images themselves, drawn in Faceplate.cpp and Controls.cpp. */
namespace ArtworkDrawing
{
    using juce::Colour;
    using juce::Graphics;
    using juce::Image;
    using juce::Path;
    using juce::Point;
    using juce::Rectangle;

    // The faceplate's own geometry, in the window's points (orvant::WindowLayout).
    constexpr int windowWidth = orvant::WindowLayout::width, windowHeight = orvant::WindowLayout::height;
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
    constexpr float knobStartDegrees = 228.0f; // clockwise from twelve o'clock

    // Palette: warm paper, umber ink, one copper accent.
    const Colour groundTop { 0xfff1eae1 }, groundBottom { 0xffe6dccf };
    const Colour panelTop { 0xffebe2d6 }, panelBottom { 0xffdcd0c0 };
    const Colour ink { 0xff4d3e32 }, inkSoft { 0xff8a7763 };
    const Colour copper { 0xffb4683a }, copperLight { 0xffd99a6c };
    const Colour grooveDark { 0xffa3927f }, grooveLight { 0xffd8ccbd };

    const std::array<const char*, 3> styleFileWords { "canyon", "cathedral", "inferno" };
    constexpr int openListHeight = 179;

    juce::Font lato (float height, const juce::String& style);
    /** Text with extra letter spacing, centred on a point's x with its baseline at the point's y. */
    void drawSpacedText (Graphics& g, const juce::String& text, juce::Font font, float tracking, Point<float> baselineCentre);
    /** Soft shadow of a shape, blurred by drawing it repeatedly with falling alpha. */
    void softShadow (Graphics& g, const Path& shape, Colour colour, float radius, Point<float> offset);
    /** A fine, fixed grain, so large fills read as a printed surface rather than flat colour. */
    void addGrain (Image& image, float amount, juce::int64 seed);
    /** A specular highlight on a round body of radius r about c: a radial fade from a focus up
        and left of the centre, filling an ellipse given in units of r relative to c. */
    void specularHighlight (Graphics& g, Point<float> c, float r, Colour colour, Point<float> focus, Rectangle<float> ellipse);
    Image blankImage (int width, int height);

    Image drawFaceplate();
    /** The faceplate at the window's own size (scale 1) or at two pixels per point (scale 2). */
    Image drawFaceplateAtScale (int scale);
    Image drawGlowMask();
    Image drawSliderBall();
    Image drawKnobStroke();
    Image drawClosedPill (int style, bool hovered);
    Image drawOpenList (int selected, int litRow);
    Image drawTooltip (int width, int height);
    /** The open list's file for a selected style with one of its two rows lit. */
    juce::String openListName (int selected, int lit);
}
