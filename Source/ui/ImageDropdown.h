#pragma once

#include "EditorArtwork.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace orvant
{

/** The style selector: a pill showing the selected style and, when pressed, an image list of the
    two other styles below it. Holds only a selected index and reports the user's choice. */
class ImageDropdown : public juce::Component
{
public:
    ImageDropdown();
    ~ImageDropdown() override;

    /** Called with a style index when the user picks one (also when re-picking the selected one). */
    std::function<void (int)> onSelectionChanged;

    /** Selects without calling onSelectionChanged, and closes the list. */
    void setSelectedIndex (int index);
    int getSelectedIndex() const noexcept { return selectedIndex; }
    void setOpen (bool shouldBeOpen);
    bool isOpen() const noexcept { return listOpen; }
    /** Where the component's top edge sits in its parent while closed. */
    void setClosedY (float y);
    /** The image that stands for the current state. */
    juce::Image getCurrentImage() const;
    /** The two styles other than the selected one, in ascending order: the list's rows. */
    std::pair<int, int> getVisibleOptions() const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    /** Enter or space opens the list and picks the lit row; the arrows move the light; Escape closes. */
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { setOpen (false); }
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    /** A screen reader meets a combo box: titled by the owner, its value the selected style's name. */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // Inspection, for tests and diagnostics.
    bool isHeaderHovered() const noexcept { return headerHovered; }
    int getHoveredOption() const noexcept { return hoveredOption; }

private:
    struct StyleImages
    {
        LazyImage pill, pillHovered, listFirstLit, listSecondLit;
    };

    const StyleImages& selected() const { return images[static_cast<size_t> (selectedIndex)]; }
    bool canMeasure() const;
    float headerHeight() const;
    float listTop() const;
    float listHeight() const;
    bool inListBand (float y) const;
    int rowAt (float y) const;
    static bool inPillHoverBand (float y);
    void pick (int row);

    int selectedIndex = 0;
    bool listOpen = false;
    bool headerHovered = false;
    int hoveredOption = -1;
    float closedY = 170.0f;
    std::array<StyleImages, 3> images;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageDropdown)
};

} // namespace orvant
