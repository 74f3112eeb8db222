#include "ui/EditorArtwork.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

using namespace orvant;

namespace
{
    struct ResourceCase
    {
        const char* name;        // test name and BinaryData resource name
        const char* fileName;    // below "ORVANT UI/"
        int width, height;
    };

    void PrintTo (const ResourceCase& c, std::ostream* os) { *os << c.name; }

    class EmbeddedArtwork : public ::testing::TestWithParam<ResourceCase> {};

    TEST_P (EmbeddedArtwork, DecodesAtItsExactPixelSize)
    {
        const auto& c = GetParam();
        int size = 0;
        const auto* data = BinaryData::getNamedResource (c.name, size);
        ASSERT_NE (data, nullptr) << c.name;

        const auto image = loadImage (c.fileName, data, size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);
    }

    INSTANTIATE_TEST_SUITE_P (Resources, EmbeddedArtwork, ::testing::Values (
        ResourceCase { "ORVANT_2_BG_2_png", "ORVANT_2_BG_2.png", 1239, 1302 },
        ResourceCase { "ORVANT_2_BG_2_window_size_png", "ORVANT_2_BG_2_window_size.png", 413, 434 },
        ResourceCase { "ORVANT_2_BG_2_at_2x_png", "ORVANT_2_BG_2_at_2x.png", 826, 868 },
        ResourceCase { "glow_mask_png", "glow_mask.png", 350, 364 },
        ResourceCase { "slider_ball_with_line_png", "slider_ball_with_line.png", 142, 143 },
        ResourceCase { "knob_line_2_new_png", "knob_line_2_new.png", 260, 260 },
        ResourceCase { "ToolTip_Immerse2_png", "ToolTip_Immerse2.png", 153, 113 },
        ResourceCase { "ToolTip_Hue2_png", "ToolTip_Hue2.png", 189, 113 },
        ResourceCase { "ToolTip_Expanse2_png", "ToolTip_Expanse2.png", 141, 113 },
        ResourceCase { "ToolTip_png", "ToolTip.png", 204, 136 },
        ResourceCase { "dropdown_canyon_selected_png", "dropdown_canyon_selected.png", 276, 135 },
        ResourceCase { "dropdown_canyon_selected_hovered_png", "dropdown_canyon_selected_hovered.png", 276, 135 },
        ResourceCase { "dropdown_cathedral_selected_png", "dropdown_cathedral_selected.png", 276, 135 },
        ResourceCase { "dropdown_cathedral_selected_hovered_png", "dropdown_cathedral_selected_hovered.png", 276, 135 },
        ResourceCase { "dropdown_inferno_selected_png", "dropdown_inferno_selected.png", 276, 135 },
        ResourceCase { "dropdown_inferno_selected_hovered_png", "dropdown_inferno_selected_hovered.png", 276, 135 },
        ResourceCase { "dropdown_open_if_canyon_cathedral_hovered_png", "new_dropdown_open/dropdown_open_if_canyon_cathedral_hovered.png", 276, 179 },
        ResourceCase { "dropdown_open_if_canyon_inferno_hovered_png", "new_dropdown_open/dropdown_open_if_canyon_inferno_hovered.png", 276, 179 },
        ResourceCase { "dropdown_open_if_cathedral_canyon_hovered_png", "new_dropdown_open/dropdown_open_if_cathedral_canyon_hovered.png", 276, 179 },
        ResourceCase { "dropdown_open_if_cathedral_inferno_hovered_png", "new_dropdown_open/dropdown_open_if_cathedral_inferno_hovered.png", 276, 179 },
        ResourceCase { "dropdown_open_if_inferno_canyon_hovered_png", "new_dropdown_open/dropdown_open_if_inferno_canyon_hovered.png", 276, 179 },
        ResourceCase { "dropdown_open_if_inferno_cathedral_hovered_png", "new_dropdown_open/dropdown_open_if_inferno_cathedral_hovered.png", 276, 179 }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    juce::Image embedded (const char* resourceName)
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (resourceName, size);
        return loadImageFromBinaryData (data, size);
    }

    TEST (GlowMask, CoversThePanelAndLeavesItsCornersClear)
    {
        const auto mask = embedded ("glow_mask_png");
        ASSERT_TRUE (mask.isValid());

        // Panel interior (window (206, 120) and (60, 380), mask origin at (31, 35)).
        EXPECT_GT (mask.getPixelAt (175, 85).getAlpha(), 0);
        EXPECT_GT (mask.getPixelAt (29, 345).getAlpha(), 0);
        // The sphere under the Mix knob, centred at window (211, 258), is fully opaque.
        EXPECT_EQ (mask.getPixelAt (180, 223).getAlpha(), 255);
        EXPECT_EQ (mask.getPixelAt (180 - 45, 223).getAlpha(), 255);
        // Outside the rounded corners the glow may show.
        for (const auto& corner : { juce::Point<int> (0, 0), juce::Point<int> (349, 0), juce::Point<int> (0, 363), juce::Point<int> (349, 363) })
            EXPECT_EQ (mask.getPixelAt (corner.x, corner.y).getAlpha(), 0) << corner.toString();
    }

    TEST (Faceplate, HasTheSlotsAndSphereWhereTheWidgetsExpectThem)
    {
        const auto faceplate = embedded ("ORVANT_2_BG_2_png");
        const auto at = [&faceplate] (float x, float y) { return faceplate.getPixelAt (juce::roundToInt (x * 3.0f), juce::roundToInt (y * 3.0f)); };

        // The slots are recessed: darker in their middle than the panel beside them.
        for (float x : { 130.5f, 295.5f })
            for (float y : { 205.0f, 252.0f, 300.0f })
                EXPECT_LT (at (x, y).getBrightness() + 0.03f, at (x + 14.0f, y + 3.0f).getBrightness()) << x << "," << y;

        // The sphere's highlight sits up and left of its centre.
        EXPECT_GT (at (200.0f, 240.0f).getBrightness(), at (240.0f, 290.0f).getBrightness());
    }

    struct FaceplateCase
    {
        const char* resourceName;
        int scale;   // pixels per point of the screen it is drawn for
    };

    void PrintTo (const FaceplateCase& c, std::ostream* os) { *os << c.resourceName; }

    class FaceplateAtScale : public ::testing::TestWithParam<FaceplateCase> {};

    // A window at 100 % or 200 % draws the faceplate made for its pixels, decoded from a ninth or
    // four ninths of the full one's: it must be exactly the picture the full faceplate gives there.
    TEST_P (FaceplateAtScale, IsTheFullOneAsTheWindowDrawsIt)
    {
        const auto* resourceName = GetParam().resourceName;
        const int scale = GetParam().scale;
        const auto full = embedded ("ORVANT_2_BG_2_png");
        const auto scaled = embedded (resourceName);
        const int width = 413 * scale, height = 434 * scale;
        ASSERT_EQ (scaled.getBounds(), juce::Rectangle<int> (width, height));

        const auto drawn = [&] (const juce::Image& source)
        {
            juce::Image image (juce::Image::RGB, width, height, true);
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (static_cast<float> (scale)));
            g.drawImage (source, 0, 0, 413, 434, 0, 0, source.getWidth(), source.getHeight(), false);
            return image;
        };

        const auto fromFull = drawn (full), fromScaled = drawn (scaled);
        int differing = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                differing += fromFull.getPixelAt (x, y) != fromScaled.getPixelAt (x, y) ? 1 : 0;

        EXPECT_EQ (differing, 0);
    }

    INSTANTIATE_TEST_SUITE_P (Faceplate, FaceplateAtScale,
                              ::testing::Values (FaceplateCase { "ORVANT_2_BG_2_window_size_png", 1 },
                                                 FaceplateCase { "ORVANT_2_BG_2_at_2x_png", 2 }),
                              [] (const auto& testInfo) { return "Scale" + std::to_string (testInfo.param.scale); });

    // The development folder for the length of a test, and none after it, as in a release build.
    struct DevelopmentImageFolder
    {
        explicit DevelopmentImageFolder (const juce::File& folder) { setDevelopmentImageFolder (folder); }
        ~DevelopmentImageFolder() { setDevelopmentImageFolder ({}); }
    };

    TEST (LoadImage, FallsBackToTheDevelopmentImageFolder)
    {
        const DevelopmentImageFolder checkout (juce::File (ORVANT_PROJECT_ROOT).getChildFile ("ORVANT UI"));
        const unsigned char junk[] = { 1, 2, 3, 4, 5, 6, 7, 8 };

        for (const auto& [data, size] : { std::pair<const void*, int> { nullptr, 0 }, { junk, 0 }, { nullptr, 8 }, { junk, 8 } })
        {
            const auto image = loadImage ("slider_ball_with_line.png", data, size);
            ASSERT_TRUE (image.isValid());
            EXPECT_EQ (image.getWidth(), 142);
        }

        const auto nested = loadImage ("new_dropdown_open/dropdown_open_if_inferno_canyon_hovered.png", nullptr, 0);
        EXPECT_EQ (nested.getHeight(), 179);
    }

    TEST (LoadImage, GivesANullImageWhenNothingCanBeLoaded)
    {
        const unsigned char junk[] = { 1, 2, 3, 4 };

        {
            const DevelopmentImageFolder checkout (juce::File (ORVANT_PROJECT_ROOT).getChildFile ("ORVANT UI"));
            EXPECT_FALSE (loadImage ("no_such_image.png", nullptr, 0).isValid());
            EXPECT_FALSE (loadImage ("no_such_image.png", junk, 4).isValid());
        }

        // A release build has no folder to fall back on: a file that exists in the checkout is not read.
        EXPECT_FALSE (loadImage ("slider_ball_with_line.png", junk, 4).isValid());
    }

    TEST (LoadImage, UsesIntactEmbeddedDataWithoutAnyFile)
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource ("knob_line_2_new_png", size);
        const auto image = loadImage ("a name with no file behind it.png", data, size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), 260);
    }

    TEST (TooltipFont, IsTwelvePointPlain)
    {
        const auto font = createTooltipFont();
        EXPECT_FLOAT_EQ (font.getHeight(), 12.0f);
        EXPECT_FALSE (font.isBold());
        EXPECT_FALSE (font.isItalic());
        EXPECT_TRUE (font.getTypefaceName().isNotEmpty());
    }

    // The committed images are what every build embeds and ships. They are drawn by the generator
    // built with JUCE 7.0.5 (Debian 12's); JUCE 8 sets their text in other places and shades, so
    // under it the generator makes other images, and the committed ones stay as they are.
    TEST (ArtworkGenerator, ReproducesTheCommittedImages)
    {
       #if JUCE_MAJOR_VERSION >= 8
        GTEST_SKIP() << "the committed artwork is drawn with JUCE 7.0.5; this build has JUCE " << JUCE_MAJOR_VERSION;
       #else
        juce::TemporaryFile folder;
        juce::ChildProcess generator;
        ASSERT_TRUE (generator.start (juce::StringArray { ORVANT_ARTWORK_TOOL, "--out", folder.getFile().getFullPathName() }));
        generator.readAllProcessOutput();
        ASSERT_TRUE (generator.waitForProcessToFinish (60000));
        ASSERT_EQ (generator.getExitCode(), 0u);

        const auto committed = juce::File (ORVANT_PROJECT_ROOT).getChildFile ("ORVANT UI");
        const auto files = committed.findChildFiles (juce::File::findFiles, true, "*.png");
        EXPECT_EQ (files.size(), 22);

        for (const auto& file : files)
        {
            const auto made = folder.getFile().getChildFile (file.getRelativePathFrom (committed));
            EXPECT_TRUE (made.hasIdenticalContentTo (file)) << file.getRelativePathFrom (committed);
        }

        folder.getFile().deleteRecursively();
       #endif
    }
}

namespace
{
    // The README's picture of the window is the one this build's snapshot tool draws, pixel for
    // pixel: a picture from an older build (its sliders where an older default left them) fails
    // here, and `bash scripts/update-pictures.sh` draws it again.
    TEST (ReadmePictures, AreThoseThisBuildDraws)
    {
        juce::TemporaryFile folder;
        juce::ChildProcess snapshot;
        ASSERT_TRUE (snapshot.start (juce::StringArray { ORVANT_SNAPSHOT_TOOL, folder.getFile().getFullPathName() }));
        snapshot.readAllProcessOutput();
        ASSERT_TRUE (snapshot.waitForProcessToFinish (60000));
        ASSERT_EQ (snapshot.getExitCode(), 0u);

        const auto drawn = juce::ImageFileFormat::loadFrom (folder.getFile().getChildFile ("at-rest.png"));
        const auto shown = juce::ImageFileFormat::loadFrom (juce::File (ORVANT_PROJECT_ROOT).getChildFile ("docs/window-at-rest.png"));
        folder.getFile().deleteRecursively();
        ASSERT_TRUE (drawn.isValid());
        ASSERT_TRUE (shown.isValid()) << "docs/window-at-rest.png";
        ASSERT_EQ (drawn.getBounds(), shown.getBounds());

        // JUCE 8 composites the window's layers with other roundings, a step of one in a colour
        // channel here and there; a stale picture differs far more (a control out of place).
        constexpr int channelTolerance = JUCE_MAJOR_VERSION >= 8 ? 1 : 0;
        const auto near = [] (juce::uint8 a, juce::uint8 b) { return std::abs (static_cast<int> (a) - static_cast<int> (b)) <= channelTolerance; };

        int differing = 0;
        for (int y = 0; y < drawn.getHeight(); ++y)
            for (int x = 0; x < drawn.getWidth(); ++x)
            {
                const auto a = drawn.getPixelAt (x, y), b = shown.getPixelAt (x, y);
                const bool same = near (a.getRed(), b.getRed()) && near (a.getGreen(), b.getGreen())
                                  && near (a.getBlue(), b.getBlue()) && near (a.getAlpha(), b.getAlpha());
                differing += same ? 0 : 1;
            }

        EXPECT_EQ (differing, 0) << "docs/window-at-rest.png is not what this build draws: bash scripts/update-pictures.sh";
    }
}
