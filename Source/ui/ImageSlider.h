#pragma once

#include "ControlGestures.h"
#include "EditorArtwork.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace orvant
{

/** The editor's vertical slider: a ball image travelling along a slot painted in the background.
    The ball is grabbed and moved pixel for pixel; a press away from it makes the value jump there.
    While dragged it asks the window (a SliderTooltipHost ancestor) to show a value bubble. */
class ImageSlider : public juce::Slider,
                    private juce::Timer
{
public:
    enum TooltipMode
    {
        Immerse = 0,
        Hue = 1,
        Expanse = 2
    };

    ImageSlider();
    ~ImageSlider() override;

    void setTooltipMode (TooltipMode mode);
    void updateTooltipText();
    /** The ball's travel in the editor's coordinates, low to high. */
    std::pair<float, float> getTooltipYLimits() const;

    /** The ball's path in local coordinates: top at the maximum, bottom at the minimum. */
    void setTrack (float x, float top, float bottom);

    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }

    /** A right-click: the window shows the control's menu. */
    std::function<void()> onMenuRequested;
    /** The user reaches for the control (a press, the wheel, a key), before it acts on its value. */
    std::function<void()> onTaken;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void valueChanged() override;

    // Inspection, for tests and diagnostics.
    const juce::String& getTooltipText() const noexcept { return tooltipText; }
    bool isBeingDragged() const noexcept { return isDragging; }
    float ballY() const;
    /** Where paint draws the ball, in local coordinates. */
    juce::Rectangle<int> getBallBounds() const;

    /** The bubble text for a value in a mode. */
    static juce::String tooltipTextFor (int mode, float value);

private:
    class SliderTooltipHost* findHost() const;
    double valueForBallY (float y) const;
    void endDrag();
    /** The value bubble at the ball, as a drag shows it, for a moment (a wheel notch, a key). */
    void showBubbleForAMoment();
    void timerCallback() override;
    const juce::Image& bubble() const;
    const juce::Font& bubbleFont();

    float trackX = 0.0f;
    float trackTop = 0.0f;
    float trackBottom = 0.0f;
    juce::Image ballImage;
    LazyImage tooltipImage;
    juce::Point<float> tooltipAnchor;
    std::optional<juce::Point<float>> dragStartAnchor;
    float dragStartMouseY = 0.0f;
    float dragStartBallY = 0.0f;
    bool isDragging = false;
    bool fineDragging = false; // shift held: the drag moves a tenth as far, from where it was
    bool pressReturnedTheDefault = false;
    ControlGestures::Steps steps;                                  // the wheel's and the keys'
    std::unique_ptr<juce::Slider::ScopedDragNotification> gesture; // while the user holds the ball
    int tooltipMode = Immerse;
    std::optional<juce::Font> tooltipFont;
    juce::String tooltipText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageSlider)
};

} // namespace orvant
