/*
 * Sends mouse events straight to the style dropdown and checks what it selects, reports, lights
 * and accepts as a hit. A press on the closed pill opens the list, which offers the two options
 * that aren't selected, and the next press closes it again. Choices made with the mouse are
 * reported through a callback, while selections made from code are silent. All pointer positions
 * are local to the component.
 */
#include "support/MouseEvents.h"
#include "ui/ImageDropdown.h"

#include <gtest/gtest.h>

using namespace orvant;

namespace
{
    using MouseEvents::leftButton;
    using MouseEvents::noButton;

    /** The dropdown at the editor's bounds, recording what it reports. */
    struct Dropdown : ImageDropdown
    {
        Dropdown()
        {
            setBounds (148, 145, 130, 100);
            // The callback holds this object's address, so a Dropdown must stay where it was built
            // and not be copied or moved.
            onSelectionChanged = [this] (int index) { reported.push_back (index); };
        }

        void press (float x, float y) { mouseDown (MouseEvents::at (*this, { x, y }, leftButton(), { x, y })); }
        void move (float x, float y) { mouseMove (MouseEvents::at (*this, { x, y }, noButton())); }

        std::vector<int> reported;
    };

    struct PressCase
    {
        const char* name;
        int selected;
        float y;
        int expectedSelection;
        std::vector<int> expectedReports;
    };

    // Lets GoogleTest name the case in its messages instead of dumping its bytes.
    void PrintTo (const PressCase& c, std::ostream* os) { *os << c.name; }

    class DropdownPress : public ::testing::TestWithParam<PressCase> {};

    // With the supplied art the list spans y 34.5 to 124 (89.5 high for Canyon and Cathedral,
    // 70 for Inferno) and its rows split at y 64.25 (54.5 for Inferno).
    TEST_P (DropdownPress, OpenListPicksARowOrRepicksThroughThePillAndCloses)
    {
        const auto& c = GetParam();
        Dropdown dropdown;
        dropdown.setSelectedIndex (c.selected);
        // This first press lands on the closed pill. It only opens the list, so the second press
        // is the one that chooses.
        dropdown.press (60.0f, 30.0f);
        ASSERT_TRUE (dropdown.isOpen());
        EXPECT_TRUE (dropdown.reported.empty()) << "opening reports nothing";

        dropdown.press (60.0f, c.y);
        EXPECT_FALSE (dropdown.isOpen());
        EXPECT_EQ (dropdown.getSelectedIndex(), c.expectedSelection);
        EXPECT_EQ (dropdown.reported, c.expectedReports);
    }

    // The rows hold the unselected options in ascending order, so the same row means different
    // styles: the first is 1 when 0 is selected, but 0 when 1 is. Y 64 and 64.5 lie on either side
    // of the split at 64.25. Pressing the pill reports the current index again although nothing
    // changed, while a press at 130, below the list's end at 124, reports nothing.
    INSTANTIATE_TEST_SUITE_P (Rows, DropdownPress, ::testing::Values (
        PressCase { "canyonFirstRowIsCathedral", 0, 50.0f, 1, { 1 } },
        PressCase { "canyonSecondRowIsInferno", 0, 70.0f, 2, { 2 } },
        PressCase { "canyonPillRepicksCanyon", 0, 20.0f, 0, { 0 } },
        PressCase { "cathedralFirstRowIsCanyon", 1, 64.0f, 0, { 0 } },
        PressCase { "cathedralSecondRowIsInferno", 1, 64.5f, 2, { 2 } },
        PressCase { "infernoFirstRowIsCanyon", 2, 60.0f, 0, { 0 } },
        PressCase { "infernoSecondRowIsCathedral", 2, 70.0f, 1, { 1 } },
        PressCase { "belowTheListClosesSilently", 0, 130.0f, 0, {} }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    TEST (ImageDropdown, ShowsTheFirstRowLitUntilTheSecondIsHovered)
    {
        Dropdown dropdown;
        dropdown.setOpen (true);
        // juce::Image compares by shared pixel data, not by content, so equality here means that
        // the very same picture is shown.
        const auto firstLit = dropdown.getCurrentImage();
        // No row is hovered yet, although the picture already shows the first one lit; hovering
        // that row later changes the index but not the picture.
        EXPECT_EQ (dropdown.getHoveredOption(), -1);

        dropdown.move (60.0f, 80.0f);
        EXPECT_EQ (dropdown.getHoveredOption(), 1);
        EXPECT_NE (dropdown.getCurrentImage(), firstLit);

        dropdown.move (60.0f, 40.0f);
        EXPECT_EQ (dropdown.getHoveredOption(), 0);
        EXPECT_EQ (dropdown.getCurrentImage(), firstLit);

        dropdown.mouseExit (MouseEvents::at (dropdown, { 300.0f, 300.0f }, noButton()));
        EXPECT_EQ (dropdown.getHoveredOption(), -1);
        EXPECT_EQ (dropdown.getCurrentImage(), firstLit);
    }

    TEST (ImageDropdown, ClosedPillLightsInItsBandAndTakesOnlyItsHitArea)
    {
        Dropdown dropdown;
        const auto plain = dropdown.getCurrentImage();

        dropdown.move (60.0f, 20.0f);
        EXPECT_TRUE (dropdown.isHeaderHovered());
        EXPECT_NE (dropdown.getCurrentImage(), plain);
        // Y 36 is outside the band that lights the pill, yet still inside the area that takes
        // presses, which reaches down to y 42.
        dropdown.move (60.0f, 36.0f);
        EXPECT_FALSE (dropdown.isHeaderHovered());

        // The closed hit area includes both its corners, (20, 16) and (116, 42); one pixel further
        // right, down or left misses.
        EXPECT_TRUE (dropdown.hitTest (20, 16));
        EXPECT_TRUE (dropdown.hitTest (116, 42));
        EXPECT_FALSE (dropdown.hitTest (117, 30));
        EXPECT_FALSE (dropdown.hitTest (60, 43));
        EXPECT_FALSE (dropdown.hitTest (19, 30));

        dropdown.setOpen (true);
        EXPECT_TRUE (dropdown.hitTest (0, 7));
        EXPECT_TRUE (dropdown.hitTest (60, 123));
        EXPECT_FALSE (dropdown.hitTest (60, 124));
    }

    TEST (ImageDropdown, SelectingFromCodeClampsClosesAndReportsNothing)
    {
        Dropdown dropdown;
        dropdown.setOpen (true);
        dropdown.setSelectedIndex (7);
        EXPECT_EQ (dropdown.getSelectedIndex(), 2);
        EXPECT_FALSE (dropdown.isOpen());
        EXPECT_TRUE (dropdown.reported.empty());
        // With option 2 selected, the list offers the remaining two in ascending order.
        EXPECT_EQ (dropdown.getVisibleOptions(), std::make_pair (0, 1));
    }

    TEST (ImageDropdown, ClosedYMovesTheComponentOnlyWhileClosed)
    {
        Dropdown dropdown;
        dropdown.setClosedY (180.7f);
        // The fraction is cut off, not rounded: 180.7 becomes 180. X keeps its value.
        EXPECT_EQ (dropdown.getPosition(), juce::Point<int> (148, 180));

        dropdown.setOpen (true);
        dropdown.setClosedY (150.0f);
        // The request for 150 is ignored while the list is open, so the list can't move under the
        // pointer.
        EXPECT_EQ (dropdown.getY(), 180);
    }
}
