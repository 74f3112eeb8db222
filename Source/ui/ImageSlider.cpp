/*
 * Turns mouse, wheel and key input into the value of a vertical slider, draws its ball and keeps a
 * value bubble beside it. mouseDown opens a drag and a host gesture, mouseDrag recomputes the
 * value from the drag's starting points, and endDrag closes both. ballY and valueForBallY convert
 * between value and position. Mouse and ball positions are local, while bubble anchors and limits
 * are in the parent's coordinates, hence the added getX and getY. The framework's own press, drag
 * and release handlers are not called.
 */
#include "ImageSlider.h"

#include "ControlGestures.h"
#include "EditorArtwork.h"
#include "SliderTooltipHost.h"

#include <BinaryData.h>

namespace orvant
{

namespace
{
    constexpr float pointerToBallCentre = 12.0f; // the ball's centre lies 12 px below the pointer's hot spot
    constexpr float grabDistance = 20.0f;        // a press this close to the ball grabs it instead of jumping

    // The ball overhangs the slot: the area that takes the mouse, around the path.
    constexpr float hitAbove = 40.0f, hitBelow = 10.0f, hitLeft = 25.0f, hitRight = 5.0f;

    constexpr float hueDarkBelow = 0.45f, hueBrightAbove = 0.55f;
    constexpr int bubbleMomentMs = 700; // how long a wheel notch or a key shows the value
    // The pearl sits up and left in its image (the shadow takes the rest): the ring goes round it.
    constexpr float pearlCentreX = 25.5f, pearlCentreY = 23.75f, focusRingRadius = 14.5f;
    constexpr float shortestDecaySeconds = 5.0f, longestDecaySeconds = 30.0f;

    // Takes an int because the stored mode is one; a number outside the three modes gets the plain
    // bubble.
    LazyImage bubbleFor (int mode)
    {
        switch (mode)
        {
            case ImageSlider::Immerse: return LazyImage ("ToolTip_Immerse2.png", BinaryData::ToolTip_Immerse2_png, BinaryData::ToolTip_Immerse2_pngSize);
            case ImageSlider::Hue: return LazyImage ("ToolTip_Hue2.png", BinaryData::ToolTip_Hue2_png, BinaryData::ToolTip_Hue2_pngSize);
            case ImageSlider::Expanse: return LazyImage ("ToolTip_Expanse2.png", BinaryData::ToolTip_Expanse2_png, BinaryData::ToolTip_Expanse2_pngSize);
            default: return LazyImage ("ToolTip.png", BinaryData::ToolTip_png, BinaryData::ToolTip_pngSize);
        }
    }
}

ImageSlider::ImageSlider()
{
    setSliderStyle (juce::Slider::LinearVertical);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setRange (0.0, 1.0, 0.001);

    // The ball overhangs the slider's left edge by up to 10 px in the editor's layout.
    setPaintingIsUnclipped (true);

    ballImage = loadImage ("slider_ball_with_line.png", BinaryData::slider_ball_with_line_png, BinaryData::slider_ball_with_line_pngSize);
    setTooltipMode (Immerse);
}

ImageSlider::~ImageSlider() = default;

const juce::Image& ImageSlider::bubble() const { return tooltipImage.get(); }

const juce::Font& ImageSlider::bubbleFont()
{
    // Looked up at the first drag rather than when the window opens: finding it lists the fonts.
    if (! tooltipFont.has_value())
        tooltipFont = createTooltipFont();

    return *tooltipFont;
}

// top must be the smaller y and differ from bottom: valueForBallY divides by their distance, and
// the drag clamps between them in that order.
void ImageSlider::setTrack (float x, float top, float bottom)
{
    trackX = x;
    trackTop = top;
    trackBottom = bottom;
    repaint();
}

juce::String ImageSlider::tooltipTextFor (int mode, float value)
{
    switch (mode)
    {
        // The percentage is rounded, so 0.256 reads 26%.
        case Immerse:
            return juce::String (juce::jlimit (0, 100, juce::roundToInt (value * 100.0f))) + "%";

        case Hue:
            // Both thresholds belong to the middle band: exactly 0.45 or 0.55 reads neutral.
            if (value < hueDarkBelow) return "darker";
            if (value > hueBrightAbove) return "brighter";
            return "neutral";

        case Expanse:
            // Maps 0 to 1 linearly onto 5 to 30 seconds, so 0.4 gives 5 + 0.4 * 25 = 15s. The
            // clamp only matters for values outside 0 to 1.
            return juce::String (juce::jlimit (1, 30, juce::roundToInt (juce::jmap (value, shortestDecaySeconds, longestDecaySeconds)))) + "s";

        default:
            return {};
    }
}

void ImageSlider::updateTooltipText()
{
    tooltipText = tooltipTextFor (tooltipMode, static_cast<float> (getValue()));
}

std::pair<float, float> ImageSlider::getTooltipYLimits() const
{
    const float low = static_cast<float> (getY()) + trackTop;
    const float high = static_cast<float> (getY()) + trackBottom;
    // Sorted because callers pass the pair to jlimit, which needs its lower bound first.
    return low <= high ? std::make_pair (low, high) : std::make_pair (high, low);
}

// Searched for at each use, so a move to another parent needs no bookkeeping. The result is null
// when no ancestor is a host, and callers then go without the bubble.
SliderTooltipHost* ImageSlider::findHost() const
{
    return findParentComponentOfClass<SliderTooltipHost>();
}

float ImageSlider::ballY() const
{
    const auto range = getRange();
    const auto n = static_cast<float> ((getValue() - range.getStart()) / range.getLength());
    return trackBottom - n * (trackBottom - trackTop);
}

// The inverse of ballY: 250 on a track from 100 to 300 gives 1 - 150 / 200 = 0.25. It does not
// clamp, so callers limit y to the track first.
double ImageSlider::valueForBallY (float y) const
{
    const auto range = getRange();
    return range.getStart() + (1.0 - static_cast<double> ((y - trackTop) / (trackBottom - trackTop))) * range.getLength();
}

void ImageSlider::setTooltipMode (TooltipMode mode)
{
    tooltipMode = mode;
    tooltipImage = bubbleFor (mode);
    updateTooltipText();

    // A mode change during a drag shows the bubble again with the new image and text. The start
    // anchor can be empty here, since mouseDrag clears it when the left button is not down; the
    // current anchor then stands in.
    if (isDragging && bubble().isValid())
    {
        if (! dragStartAnchor)
            dragStartAnchor = tooltipAnchor;

        if (auto* host = findHost())
        {
            const auto [low, high] = getTooltipYLimits();
            host->showSliderTooltip (bubble(), bubbleFont(), tooltipText, *dragStartAnchor, tooltipAnchor, low, high);
        }
    }

    repaint();
}

// The ball is drawn at half its pixel size, centred on the track. The casts drop fractions: with
// trackX 30, a 51 px wide image gives left 17.25 and width 25.5, stored as 17 and 25. paint places
// the focus ring from the same rectangle, so the two stay together.
juce::Rectangle<int> ImageSlider::getBallBounds() const
{
    const float w = static_cast<float> (ballImage.getWidth()) / 2.0f;
    const float h = static_cast<float> (ballImage.getHeight()) / 2.0f;
    return { static_cast<int> (trackX - w / 2.0f), static_cast<int> (ballY() - h / 2.0f), static_cast<int> (w), static_cast<int> (h) };
}

void ImageSlider::paint (juce::Graphics& g)
{
    if (! ballImage.isValid())
        return;

    const auto ball = getBallBounds();
    g.drawImage (ballImage, ball.getX(), ball.getY(), ball.getWidth(), ball.getHeight(),
                 0, 0, ballImage.getWidth(), ballImage.getHeight(), false);

    if (! hasKeyboardFocus (false))
        return;

    const auto pearlCentre = ball.toFloat().getTopLeft() + juce::Point<float> (pearlCentreX, pearlCentreY);
    ControlGestures::drawFocusMark (g, juce::Rectangle<float> (2.0f * focusRingRadius, 2.0f * focusRingRadius).withCentre (pearlCentre));
}

// Tests the point where the ball's centre would be, with the same shift as the drag uses. On a
// track from 100 to 300 the pointer is accepted from y 48 to 298.
bool ImageSlider::hitTest (int x, int y)
{
    const float px = static_cast<float> (x), py = static_cast<float> (y) + pointerToBallCentre;
    return py >= trackTop - hitAbove && py <= trackBottom + hitBelow && px >= trackX - hitLeft && px <= trackX + hitRight;
}

void ImageSlider::mouseDown (const juce::MouseEvent& e)
{
    if (onTaken)
        onTaken();

    if (e.mods.isPopupMenu())
    {
        dragStartAnchor.reset();

        if (onMenuRequested)
            onMenuRequested();

        return;
    }

    if (! e.mods.isLeftButtonDown())
    {
        dragStartAnchor.reset();
        return;
    }

    // Ctrl-click, and the second press of a double-click (the framework's), return the default as
    // one edit; a drag that follows moves nothing.
    pressReturnedTheDefault = e.mods.isCtrlDown() || e.getNumberOfClicks() > 1;

    if (pressReturnedTheDefault)
    {
        if (e.mods.isCtrlDown())
            ControlGestures::setAsOneEdit (*this, ControlGestures::defaultValue (*this));

        return;
    }

    // Set before any setValue, so that valueChanged already treats the jump below as part of the
    // drag.
    isDragging = true;
    fineDragging = e.mods.isShiftDown();
    dragStartMouseY = e.position.y + pointerToBallCentre;
    dragStartBallY = ballY();

    // The drag's own handling replaces the framework's, which would tell the host that the user
    // holds the control (a gesture: hosts record touch automation and group the edits by it).
    gesture = std::make_unique<juce::Slider::ScopedDragNotification> (*this);

    // Within 20 px the ball keeps its distance from the pointer and the press alone changes
    // nothing. Farther away it jumps, and dragStartBallY follows so that later movement counts
    // from the new place. With the track's top at 100, a press at 70 puts the ball at 100, and
    // dragging 10 px down takes it to 110.
    if (std::abs (dragStartMouseY - dragStartBallY) > grabDistance)
    {
        const float y = juce::jlimit (trackTop, trackBottom, dragStartMouseY);
        setValue (valueForBallY (y), juce::sendNotificationSync);
        dragStartBallY = y;
    }

    const auto [low, high] = getTooltipYLimits();
    tooltipAnchor = { trackX + static_cast<float> (getX()),
                      juce::jlimit (low, high, dragStartBallY + static_cast<float> (getY())) };
    // Both anchors start at the ball; mouseDrag then moves only tooltipAnchor along with it.
    dragStartAnchor = tooltipAnchor;
    updateTooltipText();

    if (bubble().isValid())
        if (auto* host = findHost())
            host->showSliderTooltip (bubble(), bubbleFont(), tooltipText, *dragStartAnchor, tooltipAnchor, low, high);

    repaint();
}

void ImageSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (pressReturnedTheDefault)
        return;

    if (! e.mods.isLeftButtonDown())
    {
        dragStartAnchor.reset();
        return;
    }

    isDragging = true;
    const float mouseY = e.position.y + pointerToBallCentre;

    // Shift pressed or let go mid-drag: the drag goes on from where the ball is, at the new speed.
    if (e.mods.isShiftDown() != fineDragging)
    {
        fineDragging = e.mods.isShiftDown();
        dragStartMouseY = mouseY;
        dragStartBallY = ballY();
    }

    const float speed = fineDragging ? ControlGestures::fineDragSpeed : 1.0f;
    // Computed from the drag's start rather than step by step. On a track ending at 300, a ball
    // grabbed at 280 and dragged 50 px down stops at 300, and leaves the end only once the pointer
    // has come back 30 px.
    const float y = juce::jlimit (trackTop, trackBottom, dragStartBallY + (mouseY - dragStartMouseY) * speed);
    setValue (valueForBallY (y), juce::sendNotificationSync);

    tooltipAnchor = { trackX + static_cast<float> (getX()), y + static_cast<float> (getY()) };

    if (! dragStartAnchor)
        dragStartAnchor = tooltipAnchor;

    const auto [low, high] = getTooltipYLimits();
    // The limits can change during a drag if the slider or its track moves, so the start anchor is
    // clamped again as well.
    tooltipAnchor.y = juce::jlimit (low, high, tooltipAnchor.y);
    dragStartAnchor->y = juce::jlimit (low, high, dragStartAnchor->y);
    updateTooltipText();

    if (bubble().isValid())
    {
        if (auto* host = findHost())
        {
            host->updateSliderTooltipPosition (tooltipAnchor);
            host->updateSliderTooltipText (tooltipText);
        }
    }

    repaint();
}

// Reached from both mouseUp and mouseExit, so it does nothing when no drag is open, as after a
// menu press.
void ImageSlider::endDrag()
{
    if (! isDragging)
        return;

    // Cleared before the gesture ends, because releasing the gesture notifies listeners, which
    // then find the slider no longer dragged.
    isDragging = false;
    dragStartAnchor.reset();
    gesture.reset();

    if (auto* host = findHost())
        host->hideSliderTooltip();

    repaint();
}

void ImageSlider::mouseUp (const juce::MouseEvent&)
{
    endDrag();
}

void ImageSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A drag sets the value from its own starting points, so its next move would overwrite a wheel
    // step.
    if (isDragging)
        return;

    if (onTaken)
        onTaken();

    if (steps.wheel (*this, wheel, e.mods))
        showBubbleForAMoment();
}

bool ImageSlider::keyPressed (const juce::KeyPress& key)
{
    if (! isDragging && onTaken)
        onTaken();

    // Returning false lets the key travel on to the parent components, both during a drag and when
    // the key is not a step.
    if (isDragging || ! steps.key (*this, key))
        return false;

    showBubbleForAMoment();
    return true;
}

void ImageSlider::showBubbleForAMoment()
{
    const auto [low, high] = getTooltipYLimits();
    tooltipAnchor = { trackX + static_cast<float> (getX()), juce::jlimit (low, high, ballY() + static_cast<float> (getY())) };
    updateTooltipText();

    // Start and current anchor are the same point, as there is no drag to span.
    if (bubble().isValid())
        if (auto* host = findHost())
            host->showSliderTooltip (bubble(), bubbleFont(), tooltipText, tooltipAnchor, tooltipAnchor, low, high);

    // Starting a running timer restarts its countdown, so a run of notches keeps the bubble up
    // until 700 ms after the last one.
    startTimer (bubbleMomentMs);
}

void ImageSlider::timerCallback()
{
    // The framework's timer repeats until stopped; one call is enough here.
    stopTimer();

    // A drag begun while the timer was running owns the bubble now, and endDrag will hide it.
    if (! isDragging)
        if (auto* host = findHost())
            host->hideSliderTooltip();
}

void ImageSlider::mouseExit (const juce::MouseEvent& e)
{
    // A drag goes on outside the slider while the button is held.
    if (e.mods.isAnyMouseButtonDown())
        return;

    endDrag();
}

void ImageSlider::valueChanged()
{
    // Also covers a value set from elsewhere during a drag: the text follows it, while the
    // bubble's position changes only with the mouse. Outside a drag the ball alone is redrawn.
    if (isDragging)
    {
        updateTooltipText();

        if (auto* host = findHost())
            host->updateSliderTooltipText (tooltipText);
    }

    repaint();
}

} // namespace orvant
