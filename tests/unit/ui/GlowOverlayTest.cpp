/*
 * Drives the glow overlay by hand, without a window or a running timer, and checks its state and
 * the pixels it paints. The tests build an overlay from the editor's own configuration, advance it
 * with direct timer callbacks and then read its levels or paint it into a blank image. The first
 * tests cover the time course of the pulse, the breathing and the smoothing, and the later ones
 * cover the mouse position, the feathered mask and the gradients. Levels change with ticks, so two
 * overlays can be compared only after the same calls and the same number of ticks.
 */
#include "ui/GlowOverlay.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

using namespace orvant;

namespace
{
    GlowOverlay::Config editorConfig() { return ORVANTAudioProcessorEditor::glowConfig(); }

    // Calls the timer callback directly, so a test's time is an exact number of ticks and doesn't
    // depend on a message loop or a clock.
    void tick (GlowOverlay& overlay, int count)
    {
        for (int i = 0; i < count; ++i)
            overlay.timerCallback();
    }

    juce::Image paintInto (GlowOverlay& overlay)
    {
        // An overlay without a size still gets a 1 × 1 image, so there is a valid pixel to read.
        // The image starts fully transparent, so any alpha found later was put there by paint().
        juce::Image image (juce::Image::ARGB, juce::jmax (1, overlay.getWidth()), juce::jmax (1, overlay.getHeight()), true);
        juce::Graphics g (image);
        overlay.paint (g);
        return image;
    }

    TEST (GlowOverlay, OpeningPulseShapesTheTargetFor26TicksAndEndsOnThe27th)
    {
        GlowOverlay overlay (editorConfig());
        overlay.triggerOpeningPulse();

        // Tick 26 is the last one with the pulse active, and tick 27 clears both the flag and the
        // target. Audio isn't playing here, so nothing else holds the target up.
        tick (overlay, 26);
        EXPECT_TRUE (overlay.isPulseActive());
        EXPECT_GT (overlay.getAudioGlowTarget(), 0.0f);

        tick (overlay, 1);
        EXPECT_FALSE (overlay.isPulseActive());
        EXPECT_EQ (overlay.getAudioGlowTarget(), 0.0f);
        EXPECT_GT (overlay.getAudioGlow(), 0.0f) << "the smoothed glow tails off after the pulse";
    }

    TEST (GlowOverlay, BreathesOncePer45TicksOnlyWhileAudioPlays)
    {
        GlowOverlay overlay (editorConfig());

        tick (overlay, 10);
        EXPECT_EQ (overlay.getBreathingPhase(), 0.0f);

        overlay.setAudioPlaying (true);
        tick (overlay, 44);
        // The phase grows by 0.14 a tick, so 44 ticks give 6.16, still below a full turn of about
        // 6.2832. The 45th reaches 6.30 and wraps to about 0.0168, keeping the remainder instead
        // of restarting at zero.
        EXPECT_NEAR (overlay.getBreathingPhase(), 44 * 0.14f, 1.0e-4f);
        tick (overlay, 1);
        EXPECT_NEAR (overlay.getBreathingPhase(), 45 * 0.14f - 6.28318548f, 1.0e-4f);

        overlay.setAudioPlaying (false);
        const float held = overlay.getBreathingPhase();
        tick (overlay, 5);
        EXPECT_EQ (overlay.getBreathingPhase(), held);
    }

    TEST (GlowOverlay, GlowsRiseWithAttackAndFallWithRelease)
    {
        GlowOverlay overlay (editorConfig());
        overlay.setAudioPlaying (true);
        tick (overlay, 12);   // breathing towards its peak
        const float risen = overlay.getAudioGlow();
        EXPECT_GT (risen, 0.0f);
        // The hover glow closes 5 % of its remaining distance to 0.35 on each tick. After 12 ticks
        // 0.95^12, about 0.54, of the distance is left, which gives roughly 0.161.
        EXPECT_NEAR (overlay.getHoverGlow(), 0.35f * (1.0f - std::pow (0.95f, 12.0f)), 1.0e-5f);

        overlay.setAudioPlaying (false);
        tick (overlay, 1);
        // With audio stopped the target is 0, and one release tick keeps three quarters of the
        // level.
        EXPECT_NEAR (overlay.getAudioGlow(), risen * 0.75f, 1.0e-6f);
    }

    struct MouseCase
    {
        const char* name;
        float x, y;
        float expectedX, expectedY;
    };

    // GoogleTest picks this function up by its name and signature and prints the case's name in
    // its messages instead of the struct's raw bytes.
    void PrintTo (const MouseCase& c, std::ostream* os) { *os << c.name; }

    class MousePosition : public ::testing::TestWithParam<MouseCase> {};

    TEST_P (MousePosition, MovesOnlyPastOneHundredthAndStaysInside)
    {
        const auto& c = GetParam();
        GlowOverlay overlay (editorConfig());
        overlay.updateMousePosition (c.x, c.y);
        EXPECT_EQ (overlay.getMousePosition(), juce::Point<float> (c.expectedX, c.expectedY));
    }

    // Each case starts from a new overlay, whose position is (0.5, 0.5). The names become part of
    // the test names, so they must be unique and made of letters, digits or underscores.
    INSTANTIATE_TEST_SUITE_P (Moves, MousePosition, ::testing::Values (
        MouseCase { "exactlyOneHundredthIsIgnored", 0.51f, 0.49f, 0.5f, 0.5f },
        MouseCase { "justPastOneHundredthMovesBoth", 0.5101f, 0.5f, 0.5101f, 0.5f },
        MouseCase { "outsideIsClampedToTheEdges", -3.0f, 7.0f, 0.0f, 1.0f }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    /** An overlay with a 20 × 20 opaque square as its silhouette at (20, 20), R = 8. */
    struct MaskedOverlay
    {
        MaskedOverlay()
        {
            auto config = editorConfig();
            config.maskOffsetX = 20.7f;   // truncated to 20
            config.maskOffsetY = 20.0f;
            overlay = std::make_unique<GlowOverlay> (config);
            overlay->setSize (60, 60);

            juce::Image square (juce::Image::ARGB, 20, 20, true);
            square.clear (square.getBounds(), juce::Colours::black);
            overlay->setMaskImage (square);
            overlay->setAudioPlaying (true);
            // The same 12 ticks with audio playing are given to the unmasked overlay further down,
            // so both glow at the same level.
            tick (*overlay, 12);
        }

        std::unique_ptr<GlowOverlay> overlay;
    };

    TEST (GlowOverlay, FeatheredMaskBlocksTheSilhouetteAndRampsOverTheRadius)
    {
        MaskedOverlay masked;
        paintInto (*masked.overlay);
        const auto& mask = masked.overlay->getFeatheredMask();
        // The square covers pixels 20 to 39 both ways. A mask value is 255 · distance / 8,
        // truncated and capped at 255, with the distance measured from the nearest silhouette
        // pixel.
        ASSERT_TRUE (mask.isValid());

        const auto value = [&] (int x, int y) { return mask.getPixelAt (x, y).getAlpha(); };
        EXPECT_EQ (value (20, 20), 0);     // the silhouette's corner
        EXPECT_EQ (value (39, 30), 0);     // its right edge
        EXPECT_EQ (value (43, 30), 127);   // 4 pixels right of it: 4 / 8 of the way
        EXPECT_EQ (value (46, 30), 223);   // 7 pixels: 255 · 7/8, truncated
        EXPECT_EQ (value (47, 30), 255);   // 8 pixels: the ramp's end
        EXPECT_EQ (value (44, 43), 204);   // 5 right and 4 below the corner: sqrt 41 / 8 of the way
        EXPECT_EQ (value (5, 5), 255);
    }

    TEST (GlowOverlay, MaskedPixelsKeepTheirShareOfTheGlowsAlpha)
    {
        MaskedOverlay masked;
        GlowOverlay unmasked (editorConfig());
        unmasked.setSize (60, 60);
        unmasked.setAudioPlaying (true);
        tick (unmasked, 12);

        const auto withMask = paintInto (*masked.overlay);
        const auto without = paintInto (unmasked);

        EXPECT_EQ (withMask.getPixelAt (30, 30).getAlpha(), 0) << "no glow on the faceplate";
        // The mask is 127 at this pixel, and the product is divided in integers: a glow alpha of
        // 100 would become 100 · 127 / 255 = 49. At x = 50, 11 pixels beyond the edge, the mask is
        // 255 and the whole colour must be unchanged.
        EXPECT_EQ (withMask.getPixelAt (43, 30).getAlpha(), without.getPixelAt (43, 30).getAlpha() * 127 / 255);
        EXPECT_EQ (withMask.getPixelAt (50, 30), without.getPixelAt (50, 30));
        EXPECT_GT (without.getPixelAt (30, 30).getAlpha(), 0) << "without a mask the glow covers everything";
    }

    TEST (GlowOverlay, DrawsNothingWhenTooSmallOrDark)
    {
        GlowOverlay empty (editorConfig());
        empty.setAudioPlaying (true);
        tick (empty, 12);
        // The ticks have raised the levels, so it is the missing size alone that leaves this
        // overlay without a buffer.
        EXPECT_FALSE (empty.getGlowBuffer().isValid());
        const auto image = paintInto (empty);
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);

        GlowOverlay dark (editorConfig());
        dark.setSize (40, 40);
        const auto darkImage = paintInto (dark);   // no tick yet: both glows at 0
        EXPECT_EQ (darkImage.getPixelAt (20, 20).getAlpha(), 0);
    }

    /** The glow as the framework itself fills it: both gradients of the overlay's design,
        written out from their stops, over the whole image. */
    juce::Image referenceGlow (int width, int height, float broadLevel, float hoverLevel, juce::Point<float> mouse)
    {
        const auto mid = juce::Colour (255, 245, 238);
        const auto white = juce::Colours::white;
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        const auto w = static_cast<float> (width), h = static_cast<float> (height);

        struct Stop { double position; juce::Colour colour; float level; };

        // Radial fill from the centre out to the radius, where the alpha reaches 0. Each stop's
        // own level is multiplied by the glow's level: a stop of 0.6 in a glow of 0.2 gets alpha
        // 0.12.
        const auto fill = [&] (juce::Point<float> centre, float radius, float level, std::initializer_list<Stop> stops)
        {
            juce::ColourGradient gradient (white.withAlpha (level), centre, white.withAlpha (0.0f),
                                           centre.translated (radius, 0.0f), true);
            for (const auto& stop : stops)
                gradient.addColour (stop.position, stop.colour.withAlpha (stop.level * level));

            g.setGradientFill (gradient);
            g.fillRect (image.getBounds().toFloat());
        };

        // The broad glow goes down first and the hover glow is blended over it; swapping them
        // could change the blended pixels. At 413 × 434 the radii are 0.95 · 434 = 412.3 and 0.25
        // · 434 = 108.5.
        fill ({ 0.5f * w, 0.5f * h }, 0.95f * juce::jmax (w, h), broadLevel,
              { { 0.15, white, 0.95f }, { 0.3, mid, 0.85f }, { 0.5, mid, 0.6f }, { 0.7, white, 0.3f }, { 0.85, white, 0.1f } });
        fill ({ w * mouse.x, h * mouse.y }, 0.25f * juce::jmax (w, h), hoverLevel,
              { { 0.2, white, 0.9f }, { 0.4, mid, 0.6f }, { 0.65, white, 0.25f }, { 0.85, white, 0.05f } });
        return image;
    }

    // The overlay computes its gradients itself, only where they can show; pixel for pixel they
    // must be what the framework's own fills give.
    TEST (GlowOverlay, UnmaskedGlowIsExactlyTheFrameworksGradientFills)
    {
        GlowOverlay overlay (editorConfig());
        overlay.setSize (413, 434);
        overlay.setAudioPlaying (true);
        overlay.updateMousePosition (0.3f, 0.7f);
        tick (overlay, 12);

        const auto painted = paintInto (overlay);
        // The levels are read from the overlay after its ticks, so this test checks the drawing
        // alone and not the smoothing.
        const auto reference = referenceGlow (413, 434, overlay.getAudioGlow(), overlay.getHoverGlow(), { 0.3f, 0.7f });

        // Mismatches are counted so that a failure gives one number instead of up to 179,242
        // messages.
        int differing = 0;
        for (int y = 0; y < 434; ++y)
            for (int x = 0; x < 413; ++x)
                differing += painted.getPixelAt (x, y) != reference.getPixelAt (x, y) ? 1 : 0;

        EXPECT_EQ (differing, 0);
        // Two blank images would also match, so the centre must show some glow.
        EXPECT_GT (painted.getPixelAt (206, 217).getAlpha(), 0);
    }
}
