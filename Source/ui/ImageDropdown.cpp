/*
 * Shows one of three styles as a pill and, when open, a list of the other two, composed of
 * ready-made pictures. A row chosen by mouse or key goes through pick, which stores it, closes the
 * list and calls onSelectionChanged; setSelectedIndex by itself notifies nobody. The state is
 * selectedIndex, listOpen, headerHovered and hoveredOption (0, 1, or -1 for no row), and
 * getCurrentImage turns it into a picture. Rows are located from the picture sizes, so replacing
 * an image also moves what can be clicked.
 */
#include "ImageDropdown.h"

#include "ControlGestures.h"
#include "EditorArtwork.h"
#include "core/Styles.h"

#include <BinaryData.h>

namespace orvant
{

namespace
{
    constexpr float pillTop = 7.0f;
    constexpr float listOverlap = 40.0f;     // the list's top overlaps the pill image
    constexpr float hoverBandBottom = 34.0f; // the closed pill lights up for 7 <= y < 34
    constexpr float rowSplitOffset = 20.0f, rowSplitBias = 5.0f;
    const juce::Rectangle<int> closedHitArea { 20, 16, 97, 27 };
    constexpr float focusMargin = 1.5f;

    float halfHeight (const juce::Image& img) { return static_cast<float> (img.getHeight()) / 2.0f; }

    /** Drawn at half its pixel size, the size truncated to whole pixels. */
    void drawHalfSize (juce::Graphics& g, const juce::Image& img, int x, int y)
    {
        g.drawImage (img, x, y, static_cast<int> (static_cast<float> (img.getWidth()) / 2.0f),
                     static_cast<int> (halfHeight (img)), 0, 0, img.getWidth(), img.getHeight(), false);
    }
}

ImageDropdown::ImageDropdown()
{
    using namespace BinaryData;
    // The last two pictures of a style show its list with the first and then the second row lit,
    // in the order getVisibleOptions gives the rows. The order of the styles has to match
    // Styles::row as well. Nothing is decoded here.
    images[0] = { LazyImage ("dropdown_canyon_selected.png", dropdown_canyon_selected_png, dropdown_canyon_selected_pngSize),
                  LazyImage ("dropdown_canyon_selected_hovered.png", dropdown_canyon_selected_hovered_png, dropdown_canyon_selected_hovered_pngSize),
                  LazyImage ("new_dropdown_open/dropdown_open_if_canyon_cathedral_hovered.png", dropdown_open_if_canyon_cathedral_hovered_png, dropdown_open_if_canyon_cathedral_hovered_pngSize),
                  LazyImage ("new_dropdown_open/dropdown_open_if_canyon_inferno_hovered.png", dropdown_open_if_canyon_inferno_hovered_png, dropdown_open_if_canyon_inferno_hovered_pngSize) };
    images[1] = { LazyImage ("dropdown_cathedral_selected.png", dropdown_cathedral_selected_png, dropdown_cathedral_selected_pngSize),
                  LazyImage ("dropdown_cathedral_selected_hovered.png", dropdown_cathedral_selected_hovered_png, dropdown_cathedral_selected_hovered_pngSize),
                  LazyImage ("new_dropdown_open/dropdown_open_if_cathedral_canyon_hovered.png", dropdown_open_if_cathedral_canyon_hovered_png, dropdown_open_if_cathedral_canyon_hovered_pngSize),
                  LazyImage ("new_dropdown_open/dropdown_open_if_cathedral_inferno_hovered.png", dropdown_open_if_cathedral_inferno_hovered_png, dropdown_open_if_cathedral_inferno_hovered_pngSize) };
    images[2] = { LazyImage ("dropdown_inferno_selected.png", dropdown_inferno_selected_png, dropdown_inferno_selected_pngSize),
                  LazyImage ("dropdown_inferno_selected_hovered.png", dropdown_inferno_selected_hovered_png, dropdown_inferno_selected_hovered_pngSize),
                  LazyImage ("new_dropdown_open/dropdown_open_if_inferno_canyon_hovered.png", dropdown_open_if_inferno_canyon_hovered_png, dropdown_open_if_inferno_canyon_hovered_pngSize),
                  LazyImage ("new_dropdown_open/dropdown_open_if_inferno_cathedral_hovered.png", dropdown_open_if_inferno_cathedral_hovered_png, dropdown_open_if_inferno_cathedral_hovered_pngSize) };

    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ImageDropdown::~ImageDropdown() = default;

void ImageDropdown::setSelectedIndex (int index)
{
    selectedIndex = juce::jlimit (0, 2, index);
    setOpen (false);
}

void ImageDropdown::setOpen (bool shouldBeOpen)
{
    listOpen = shouldBeOpen;

    // A row left lit would still be lit at the next opening by mouse, and Return would pick it.
    if (! listOpen)
        hoveredOption = -1;

    repaint();
}

void ImageDropdown::setClosedY (float y)
{
    closedY = y;

    // An open list stays where it is; the new position is just stored.
    if (! listOpen)
        setTopLeftPosition (getX(), static_cast<int> (y));
}

std::pair<int, int> ImageDropdown::getVisibleOptions() const
{
    switch (selectedIndex)
    {
        case 0: return { 1, 2 };
        case 1: return { 0, 2 };
        default: return { 0, 1 };
    }
}

juce::Image ImageDropdown::getCurrentImage() const
{
    const auto& style = selected();

    // With no row hovered the picture with the first row lit is shown, as there is none with both
    // rows unlit.
    if (listOpen)
        return hoveredOption == 1 ? style.listSecondLit.get() : style.listFirstLit.get();

    return headerHovered ? style.pillHovered.get() : style.pill.get();
}

// Measuring decodes the pictures on first use, and the sizes below mean nothing without them. For
// example, a pill 100 pixels high gives headerHeight 50 and listTop 7 + 50 - 40 = 17; a list 160
// pixels high is drawn 80 high, so its band is 17 <= y < 97.
bool ImageDropdown::canMeasure() const { return selected().pill.get().isValid() && selected().listFirstLit.get().isValid(); }
float ImageDropdown::headerHeight() const { return halfHeight (selected().pill.get()); }
float ImageDropdown::listTop() const { return pillTop + headerHeight() - listOverlap; }
float ImageDropdown::listHeight() const { return halfHeight (selected().listFirstLit.get()); }
bool ImageDropdown::inListBand (float y) const { return y >= listTop() && y < listTop() + listHeight(); }
bool ImageDropdown::inPillHoverBand (float y) { return y >= pillTop && y < hoverBandBottom; }

int ImageDropdown::rowAt (float y) const
{
    // The split lies 15 above the middle of the list: with listTop 17 and listHeight 80, y below
    // 42 is row 0 and the rest row 1. The band is not checked here, so callers test inListBand
    // first.
    return (y - listTop()) + rowSplitOffset < listHeight() / 2.0f + rowSplitBias ? 0 : 1;
}

bool ImageDropdown::hitTest (int x, int y)
{
    if (! listOpen)
        return closedHitArea.contains (x, y);

    // With no sizes to go by, the whole component takes clicks, so that one can still close the
    // list.
    if (! canMeasure())
        return true;

    const auto fy = static_cast<float> (y);
    return fy >= pillTop && fy < listTop() + listHeight();
}

void ImageDropdown::mouseEnter (const juce::MouseEvent& e)
{
    if (listOpen)
        return;

    headerHovered = inPillHoverBand (e.position.y);
    repaint();
}

void ImageDropdown::mouseMove (const juce::MouseEvent& e)
{
    const float y = e.position.y;

    if (listOpen)
    {
        if (! canMeasure())
            return;

        const int row = inListBand (y) ? rowAt (y) : -1;

        if (row != hoveredOption)
        {
            hoveredOption = row;
            repaint();
        }

        return;
    }

    const bool hovered = inPillHoverBand (y);

    if (hovered != headerHovered)
    {
        headerHovered = hovered;
        repaint();
    }
}

void ImageDropdown::mouseExit (const juce::MouseEvent&)
{
    headerHovered = false;

    if (listOpen)
        hoveredOption = -1;

    repaint();
}

void ImageDropdown::mouseDown (const juce::MouseEvent& e)
{
    if (! listOpen)
    {
        setOpen (true);
        return;
    }

    const float y = e.position.y;

    if (canMeasure())
    {
        // The list is tested before the pill because it overlaps it. With listTop 17 and
        // headerHeight 50, a click at y = 30 is in both and picks a row; the pill answers from 7
        // up to 17.
        if (inListBand (y))
        {
            pick (rowAt (y));
            return;
        }
        else if (y >= pillTop && y < pillTop + headerHeight())
        {
            // Re-picking the shown style through its pill still reports it.
            if (onSelectionChanged)
                onSelectionChanged (selectedIndex);
        }
    }

    setOpen (false);
}

void ImageDropdown::pick (int row)
{
    const auto options = getVisibleOptions();
    const int style = row == 0 ? options.first : options.second;
    // Compared before setSelectedIndex overwrites the old value. The callback comes last, when the
    // list is closed and the new style is in place.
    const bool changed = style != selectedIndex;
    setSelectedIndex (style);

    if (changed && onSelectionChanged)
        onSelectionChanged (style);
}

bool ImageDropdown::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const bool choose = code == juce::KeyPress::returnKey || code == juce::KeyPress::spaceKey;

    if (! listOpen)
    {
        // Returning false lets other keys travel on to the parent components.
        if (! choose)
            return false;

        setOpen (true);
        // A row is lit at once, so a second Return picks it. With style 1 shown, Space, Down,
        // Return goes through the options { 0, 2 } to style 2.
        hoveredOption = 0;
        repaint();
        return true;
    }

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        hoveredOption = code == juce::KeyPress::upKey ? 0 : 1;
        repaint();
        return true;
    }

    if (code == juce::KeyPress::escapeKey)
    {
        setOpen (false);
        return true;
    }

    if (! choose)
        return false;

    // The pointer may have left the list and cleared the row; then the key just closes it.
    if (hoveredOption >= 0)
        pick (hoveredOption);
    else
        setOpen (false);

    return true;
}

void ImageDropdown::paint (juce::Graphics& g)
{
    const auto& pillImage = headerHovered ? selected().pillHovered.get() : selected().pill.get();

    if (! listOpen)
    {
        if (const auto current = getCurrentImage(); current.isValid())
            drawHalfSize (g, current, 0, static_cast<int> (pillTop));

        if (hasKeyboardFocus (false))
            ControlGestures::drawFocusMark (g, closedHitArea.toFloat().expanded (focusMargin));

        return;
    }

    if (pillImage.isValid())
        drawHalfSize (g, pillImage, 0, static_cast<int> (pillTop));

    const auto list = getCurrentImage();

    // Drawn second, so the list covers the lower part of the pill. It is placed by the pill being
    // shown, while listTop measures the unhovered one, so both pill pictures need the same height
    // for rows and clicks to agree.
    if (list.isValid() && pillImage.isValid())
        drawHalfSize (g, list, 0, static_cast<int> (pillTop + halfHeight (pillImage) - listOverlap));
}

std::unique_ptr<juce::AccessibilityHandler> ImageDropdown::createAccessibilityHandler()
{
    // Gives a screen reader the style's name as a read-only value, hence the empty setter. The
    // reference stays valid because a component owns its accessibility handler.
    struct SelectedStyle : juce::AccessibilityTextValueInterface
    {
        explicit SelectedStyle (ImageDropdown& owner) : dropdown (owner) {}

        bool isReadOnly() const override { return true; }
        juce::String getCurrentValueAsString() const override
        {
            return Styles::row (dropdown.getSelectedIndex()).name;
        }
        void setValueAsString (const juce::String&) override {}

        ImageDropdown& dropdown;
    };

    juce::AccessibilityActions actions;
    // Press also closes an open list, while showMenu leaves it open.
    actions.addAction (juce::AccessibilityActionType::press, [this] { setOpen (! listOpen); });
    actions.addAction (juce::AccessibilityActionType::showMenu, [this] { setOpen (true); });

    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::comboBox, std::move (actions),
                                                         juce::AccessibilityHandler::Interfaces { std::make_unique<SelectedStyle> (*this) });
}

} // namespace orvant
