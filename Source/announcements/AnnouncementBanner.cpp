/*
 * Draws one announcement and turns mouse positions into hover state and callbacks. The link and
 * close areas are worked out when the size changes, then shared by painting, hover tracking and
 * clicks, so what is drawn and what reacts stay in step. Clicks go out through the two callbacks;
 * nothing here hides the banner or opens the link.
 */
#include "AnnouncementBanner.h"

#include "core/JuceCompat.h"

namespace orvant
{

namespace
{
    constexpr int closeStripWidth = 40, closeMarkSize = 30;
    constexpr int linkStripWidth = 150, linkInsetX = 10;
    constexpr float cornerRadius = 4.0f, outlineInset = 0.5f, outlineThickness = 1.0f;
    constexpr float outlineAlpha = 0.3f, closeMarkAlpha = 0.7f;
    constexpr int textRowHeight = 30, textInsetX = 15, textInsetY = 2, textRightReserve = 120;
    constexpr float titleFontHeight = 14.0f, messageFontHeight = 12.0f, linkFontHeight = 13.0f, closeFontHeight = 18.0f;
    constexpr float underlineBelowCentre = 8.0f, underlineThickness = 1.0f;
    constexpr int maxTextLines = 2;
}

const juce::Colour AnnouncementBanner::background { 240, 235, 229 };
const juce::Colour AnnouncementBanner::ink { 105, 104, 101 };
const juce::Colour AnnouncementBanner::linkHoverInk { 60, 60, 60 };
const juce::Colour AnnouncementBanner::closeHoverInk = juce::Colours::red;

AnnouncementBanner::AnnouncementBanner()
{
    setOpaque (true);
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

AnnouncementBanner::~AnnouncementBanner() = default;

void AnnouncementBanner::setAnnouncement (const Announcement& a)
{
    // Held as a copy. The click areas depend on the size alone, so new text needs a repaint but no
    // new layout.
    announcement = a;
    repaint();
}

void AnnouncementBanner::resized()
{
    auto b = getLocalBounds();
    // At 800 by 60 the close strip spans x 760 to 800 with a 30-pixel square centred in it from
    // 765 to 795, and the link area runs from 620 to 750 at full height.
    closeButtonBounds = b.removeFromRight (closeStripWidth).withSizeKeepingCentre (closeMarkSize, closeMarkSize);
    linkBounds = b.removeFromRight (linkStripWidth).reduced (linkInsetX, 0);
}

// Cuts its row off the top of remaining, so successive calls stack downwards and the call order
// sets the row order. With 760 pixels left after the close strip, the insets leave 730 and the
// reserve leaves 610 for text.
void AnnouncementBanner::drawTextRow (juce::Graphics& g, juce::Rectangle<int>& remaining, const juce::String& text) const
{
    const auto area = remaining.removeFromTop (textRowHeight).reduced (textInsetX, textInsetY);
    g.drawFittedText (text, area.withWidth (area.getWidth() - textRightReserve), juce::Justification::centredLeft, maxTextLines, 0.0f);
}

void AnnouncementBanner::paint (juce::Graphics& g)
{
    auto b = getLocalBounds();
    g.setColour (background);
    g.fillRoundedRectangle (b.toFloat(), cornerRadius);
    g.setColour (ink.withAlpha (outlineAlpha));
    // The half-pixel inset keeps the one-pixel outline, which is centred on its path, inside the
    // bounds.
    g.drawRoundedRectangle (b.toFloat().reduced (outlineInset), cornerRadius, outlineThickness);

    b.removeFromRight (closeStripWidth);

    g.setColour (ink);
    g.setFont (JuceCompat::makeFont (titleFontHeight, juce::Font::bold));
    drawTextRow (g, b, announcement.title);
    g.setFont (JuceCompat::makeFont (messageFontHeight, juce::Font::plain));
    drawTextRow (g, b, announcement.message);

    g.setFont (JuceCompat::makeFont (linkFontHeight, juce::Font::bold));
    g.setColour (linkHovered ? linkHoverInk : ink);
    g.drawText (announcement.linkText, linkBounds, juce::Justification::centred, true);

    // Measured while the link font is still set, so the underline follows the text's width rather
    // than the area's: 80 pixels of text gives 40 either side of the centre.
    const float width = JuceCompat::widthOf (g.getCurrentFont(), announcement.linkText);
    const auto centre = linkBounds.toFloat().getCentre();
    const float y = centre.y + underlineBelowCentre;
    g.drawLine (centre.x - width / 2.0f, y, centre.x + width / 2.0f, y, underlineThickness);

    g.setFont (JuceCompat::makeFont (closeFontHeight, juce::Font::bold));
    g.setColour (closeHovered ? closeHoverInk : ink.withAlpha (closeMarkAlpha));
    g.drawText ("X", closeButtonBounds, juce::Justification::centred, false);
}

void AnnouncementBanner::mouseMove (const juce::MouseEvent& e)
{
    // Each exchange stores the new state and returns the old one, so moves within the same area
    // cause no repaint.
    const bool wasCloseHovered = std::exchange (closeHovered, closeButtonBounds.contains (e.getPosition()));
    const bool wasLinkHovered = std::exchange (linkHovered, linkBounds.contains (e.getPosition()));

    if (wasCloseHovered != closeHovered || wasLinkHovered != linkHovered)
        repaint();

    setMouseCursor (closeHovered || linkHovered ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void AnnouncementBanner::mouseDown (const juce::MouseEvent& e)
{
    // Acts on the press, not the release. Either callback may be unset, and calling an empty
    // std::function would throw.
    if (closeButtonBounds.contains (e.getPosition()))
    {
        if (onDismiss)
            onDismiss (announcement.id);
    }
    else if (linkBounds.contains (e.getPosition()))
    {
        if (onLinkClicked)
            onLinkClicked (announcement.linkUrl);
    }
}

} // namespace orvant
