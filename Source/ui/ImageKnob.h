#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ControlGestures.h"

namespace orvant
{

/** The editor's rotary control: the glass sphere is painted in the background; the knob draws
    only the indicator stroke, turned about its centre over 264 degrees. Mouse handling is the
    framework slider's own rotary drag. */
class ImageKnob : public juce::Slider
{
public:
    ImageKnob();
    ~ImageKnob() override;

    /** The rotation centre, in local coordinates. */
    void setCentre (float x, float y);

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
    void paint (juce::Graphics& g) override;
    void valueChanged() override;

    /** The stroke's angle in radians for the current value: 0 at the minimum, 264 degrees at the maximum. */
    float getAngle() const;
    /** How paint places the stroke image. */
    juce::AffineTransform getStrokeTransform() const;

private:
    float centreX = 0.0f;
    float centreY = 0.0f;
    juce::Image lineImage;

    // Once shift is held in a drag the knob follows the mouse itself, as the framework's drag
    // does but at a tenth of the speed while shift is down, from where it was when shift changed.
    bool ownDrag = false, fineDragging = false;
    bool pressReturnedTheDefault = false;
    juce::Point<float> anchorPosition;
    double anchorValue = 0.0;
    ControlGestures::Steps steps; // the wheel's and the keys'

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageKnob)
};

} // namespace orvant
