/*
 * Drives the announcement banner without putting it on screen: mouse events are handed straight to
 * its handlers and its look is read from painted snapshots. A shared fixture gives the banner a
 * fixed size and one announcement, and gathers what its two callbacks report. The tests build on
 * that fixed size, so their pixel positions hold only while the layout does. They check the
 * layout, which spots report a click, how hovering changes state, cursor and colours, and that an
 * empty message leaves plain background.
 */
#include "announcements/AnnouncementBanner.h"
#include "support/MouseEvents.h"

#include <gtest/gtest.h>

using namespace orvant;

namespace
{
    using MouseEvents::leftButton;
    using MouseEvents::noButton;

    const Announcement sale { "spring", "promo", "Spring sale", "All reverbs 30 % off", "Shop now", "https://www.zantoriaudio.com/sale" };

    // The callbacks hold this, so a Banner has to stay where it was built.
    struct Banner
    {
        Banner()
        {
            // Event and pixel positions are local to the banner, so the offset of 10, 5 does not
            // enter them, but a change of the 393 by 50 size would move the targets.
            banner.setBounds (10, 5, 393, 50);
            banner.setAnnouncement (sale);
            banner.onLinkClicked = [this] (const juce::String& url) { links.add (url); };
            banner.onDismiss = [this] (const juce::String& id) { dismissals.add (id); };
        }

        void move (juce::Point<float> at) { banner.mouseMove (MouseEvents::at (banner, at, noButton(), at)); }
        void press (juce::Point<float> at, juce::ModifierKeys button = leftButton())
        {
            // Only the press is sent, so a click has to be reported on mouse down, without waiting
            // for the release.
            banner.mouseDown (MouseEvents::at (banner, at, button, at));
        }

        juce::Colour pixelAt (juce::Point<int> at)
        {
            // Paints the banner anew on each call, so the colour belongs to the state at that
            // moment.
            return banner.createComponentSnapshot (banner.getLocalBounds()).getPixelAt (at.x, at.y);
        }

        AnnouncementBanner banner;
        juce::StringArray links, dismissals;
    };

    TEST (AnnouncementBanner, LaysOutTheCloseMarkAndTheLinkOnTheRight)
    {
        Banner b;
        // The mark ends 5 px before the right edge (393 - 5 - 30 = 358) and is centred in height
        // ((50 - 30) / 2 = 10). The link fills the height and ends at 213 + 130 = 343, 15 px
        // before the mark.
        EXPECT_EQ (b.banner.getCloseButtonBounds(), juce::Rectangle<int> (358, 10, 30, 30));
        EXPECT_EQ (b.banner.getLinkBounds(), juce::Rectangle<int> (213, 0, 130, 50));
        EXPECT_TRUE (b.banner.isOpaque());
    }

    struct ClickCase
    {
        const char* name;
        juce::Point<float> at;
        int links, dismissals;
    };

    // GoogleTest finds this by argument type and shows the name when a case fails, in place of the
    // raw bytes of the struct.
    void PrintTo (const ClickCase& c, std::ostream* os) { *os << c.name; }

    class BannerClick : public ::testing::TestWithParam<ClickCase> {};

    TEST_P (BannerClick, ReportsOnlyTheLinkOrTheCloseMark)
    {
        Banner b;
        b.press (GetParam().at);
        EXPECT_EQ (b.links.size(), GetParam().links);
        EXPECT_EQ (b.dismissals.size(), GetParam().dismissals);

        if (GetParam().links > 0)
        {
            EXPECT_EQ (b.links[0], sale.linkUrl);
        }

        if (GetParam().dismissals > 0)
        {
            EXPECT_EQ (b.dismissals[0], sale.id);
        }
    }

    // The points sit on and just outside the two rectangles. Left and top edges count as inside: x
    // 213 hits the link and 212 does not. The mark takes clicks only within its own 30 px square,
    // so y 5 above it reports nothing, while the link reacts even at y 2.
    INSTANTIATE_TEST_SUITE_P (Places, BannerClick, ::testing::Values (
        ClickCase { "closeMark", { 373.0f, 25.0f }, 0, 1 },
        ClickCase { "closeMarkCorner", { 358.0f, 10.0f }, 0, 1 },
        ClickCase { "besideTheCloseMark", { 373.0f, 5.0f }, 0, 0 },
        ClickCase { "link", { 278.0f, 25.0f }, 1, 0 },
        ClickCase { "linkLeftEdge", { 213.0f, 2.0f }, 1, 0 },
        ClickCase { "leftOfTheLink", { 212.0f, 25.0f }, 0, 0 },
        ClickCase { "title", { 40.0f, 15.0f }, 0, 0 },
        ClickCase { "message", { 40.0f, 40.0f }, 0, 0 }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    TEST (AnnouncementBanner, AnyButtonClicksAndAnEmptyLinkIsStillReported)
    {
        Banner b;
        auto empty = sale;
        empty.linkUrl = {};
        b.banner.setAnnouncement (empty);

        b.press ({ 278.0f, 25.0f }, MouseEvents::rightButton());
        // Has to stop the test on failure: a StringArray gives an empty string for an index out of
        // range, so the next check would pass even if nothing had been reported.
        ASSERT_EQ (b.links.size(), 1);
        EXPECT_TRUE (b.links[0].isEmpty());
    }

    TEST (AnnouncementBanner, HoverLightsTheLinkOrTheCloseMarkAndKeepsItWhenThePointerLeaves)
    {
        Banner b;
        const auto linkUnderline = juce::Point<int> (278, 33);   // 8 px below the link's centre
        const auto closeMark = juce::Point<int> (373, 25);
        // Both idle colours have to be read before the first move, since hovering changes what is
        // painted.
        const auto idleLink = b.pixelAt (linkUnderline);
        const auto idleClose = b.pixelAt (closeMark);

        b.move ({ 278.0f, 25.0f });
        EXPECT_TRUE (b.banner.isLinkHovered());
        EXPECT_FALSE (b.banner.isCloseHovered());
        EXPECT_EQ (b.banner.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
        EXPECT_LT (b.pixelAt (linkUnderline).getBrightness(), idleLink.getBrightness()) << "darker ink under the pointer";

        b.move ({ 373.0f, 25.0f });
        EXPECT_TRUE (b.banner.isCloseHovered());
        EXPECT_FALSE (b.banner.isLinkHovered());
        const auto red = b.pixelAt (closeMark);
        EXPECT_GT (red.getRed(), red.getGreen() + 100) << "the close mark turns red; idle it was " << idleClose.toString();

        b.move ({ 40.0f, 15.0f });
        EXPECT_FALSE (b.banner.isCloseHovered());
        EXPECT_EQ (b.banner.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

        // No exit handling: leaving straight from the link keeps its hover look and the hand.
        b.move ({ 278.0f, 25.0f });
        // The exit point at y 60 lies below the 50 px high banner.
        b.banner.mouseExit (MouseEvents::at (b.banner, { 278.0f, 60.0f }, noButton(), { 278.0f, 60.0f }));
        EXPECT_TRUE (b.banner.isLinkHovered());
        EXPECT_EQ (b.banner.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    }

    TEST (AnnouncementBanner, DrawsItsBackgroundAndNothingInAnEmptyRow)
    {
        Banner b;
        auto noMessage = sale;
        noMessage.message = {};
        b.banner.setAnnouncement (noMessage);

        // One snapshot serves the whole scan; pixelAt would paint the banner again for each of the
        // 16 * 135 = 2160 pixels.
        const auto image = b.banner.createComponentSnapshot (b.banner.getLocalBounds());
        EXPECT_EQ (image.getPixelAt (150, 26), AnnouncementBanner::background) << "right of the title";

        // The message row (y 32..48 on the left) holds no ink at all.
        for (int y = 32; y < 48; ++y)
            for (int x = 15; x < 150; ++x)
                ASSERT_EQ (image.getPixelAt (x, y), AnnouncementBanner::background) << x << "," << y;
    }
}
