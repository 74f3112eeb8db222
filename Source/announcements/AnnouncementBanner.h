#pragma once

#include "Announcement.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace orvant
{

/** One announcement across the top of the window: title and message on the left, an underlined
    link on the right and a close mark at the far right. It only draws, tracks the hover state
    and reports clicks; the editor decides what a click does. */
class AnnouncementBanner : public juce::Component
{
public:
    AnnouncementBanner();
    ~AnnouncementBanner() override;

    /** Called with the link's URL when the link area is clicked (also when the URL is empty). */
    std::function<void (const juce::String&)> onLinkClicked;
    /** Called with the announcement's id when the close mark is clicked. */
    std::function<void (const juce::String&)> onDismiss;

    void setAnnouncement (const Announcement& a);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // Inspection, for tests and diagnostics.
    const Announcement& getAnnouncement() const noexcept { return announcement; }
    juce::Rectangle<int> getCloseButtonBounds() const noexcept { return closeButtonBounds; }
    juce::Rectangle<int> getLinkBounds() const noexcept { return linkBounds; }
    bool isCloseHovered() const noexcept { return closeHovered; }
    bool isLinkHovered() const noexcept { return linkHovered; }

    static const juce::Colour background, ink, linkHoverInk, closeHoverInk;

private:
    void drawTextRow (juce::Graphics& g, juce::Rectangle<int>& remaining, const juce::String& text) const;

    Announcement announcement;
    juce::Rectangle<int> closeButtonBounds;
    juce::Rectangle<int> linkBounds;
    bool closeHovered = false;
    bool linkHovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnnouncementBanner)
};

} // namespace orvant
