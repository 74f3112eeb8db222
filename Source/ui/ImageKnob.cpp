/*
 * Draws a rotary control as one turning stroke image and turns drags, the wheel and keys into its
 * value. The picture follows from that value and the centre given to setCentre, so a change to
 * either only asks for a repaint. An ordinary drag is left to the framework; once shift is held,
 * mouseDrag works from its own anchor until the button is released. Presses, wheel moves and keys
 * call onTaken before they touch the value.
 */
#include "ImageKnob.h"

#include "ControlGestures.h"
#include "EditorArtwork.h"

#include <BinaryData.h>

namespace orvant
{

namespace
{
    constexpr float fullTurnRadians = 4.6076694f; // 264 degrees, clockwise on screen
    constexpr float strokeOpacity = 0.7f;
    constexpr float artworkScale = 0.5f;       // drawn at half its pixel size
    constexpr float focusRingDiameter = 78.0f; // around the glass sphere
}

ImageKnob::ImageKnob()
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setRange (0.0, 1.0, 0.001);
    lineImage = loadImage ("knob_line_2_new.png", BinaryData::knob_line_2_new_png, BinaryData::knob_line_2_new_pngSize);
}

ImageKnob::~ImageKnob() = default;

void ImageKnob::setCentre (float x, float y)
{
    centreX = x;
    centreY = y;
    repaint();
}

void ImageKnob::mouseDown (const juce::MouseEvent& e)
{
    ownDrag = false;

    if (onTaken)
        onTaken();

    // Returning before the framework's mouseDown keeps a menu press from starting a drag.
    if (e.mods.isPopupMenu())
    {
        if (onMenuRequested)
            onMenuRequested();

        return;
    }

    // The second press of a double-click is the framework's return to the default, one edit (as
    // is a ctrl-click, inside the framework's press); a drag that follows moves nothing.
    pressReturnedTheDefault = e.getNumberOfClicks() > 1 || e.mods.isCtrlDown();

    if (e.getNumberOfClicks() > 1)
        return;

    juce::Slider::mouseDown (e);
}

void ImageKnob::mouseDrag (const juce::MouseEvent& e)
{
    if (pressReturnedTheDefault)
        return;

    // ownDrag stays set after shift is let go: the framework measures from the original press, so
    // handing the drag back would make the value jump.
    if (! ownDrag && ! e.mods.isShiftDown())
    {
        juce::Slider::mouseDrag (e);
        return;
    }

    // Each change of shift takes a new anchor, so only movement made after it runs at the new
    // speed.
    if (! ownDrag || e.mods.isShiftDown() != fineDragging)
    {
        ownDrag = true;
        fineDragging = e.mods.isShiftDown();
        anchorPosition = e.position;
        anchorValue = getValue();
    }

    // The framework's left-right/up-down drag, at a tenth of the speed with shift held.
    const float speed = fineDragging ? ControlGestures::fineDragSpeed : 1.0f;
    // Right and up both count as positive. At a sensitivity of 250, 30 px right and 20 px up make
    // 50, which adds 0.2 of the range, or 0.02 at a tenth of the speed.
    const auto moved = (e.position.x - anchorPosition.x) + (anchorPosition.y - e.position.y);
    const auto proportion = valueToProportionOfLength (anchorValue) + static_cast<double> (moved * speed) / getMouseDragSensitivity();
    setValue (proportionOfLengthToValue (juce::jlimit (0.0, 1.0, proportion)), juce::sendNotificationSync);
}

void ImageKnob::mouseUp (const juce::MouseEvent& e)
{
    ownDrag = false;
    juce::Slider::mouseUp (e);
}

void ImageKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (onTaken)
        onTaken();

    steps.wheel (*this, wheel, e.mods);
}

bool ImageKnob::keyPressed (const juce::KeyPress& key)
{
    if (onTaken)
        onTaken();

    return steps.key (*this, key);
}

float ImageKnob::getAngle() const
{
    const auto range = getRange();
    return fullTurnRadians * static_cast<float> ((getValue() - range.getStart()) / range.getLength());
}

// The order matters: the image is shrunk, its middle moved to the origin, turned there, and only
// then carried to the centre. Turning it after the last step would swing it round the component's
// corner.
juce::AffineTransform ImageKnob::getStrokeTransform() const
{
    // These are the drawn sizes, so the division by two has to match artworkScale: a 100 px image
    // is drawn 50 px wide and shifted back by 25.
    const float w = static_cast<float> (lineImage.getWidth()) / 2.0f;
    const float h = static_cast<float> (lineImage.getHeight()) / 2.0f;

    return juce::AffineTransform::scale (artworkScale)
        .translated (-w / 2.0f, -h / 2.0f)
        .rotated (getAngle())
        .translated (centreX, centreY);
}

void ImageKnob::paint (juce::Graphics& g)
{
    if (! lineImage.isValid())
        return;

    g.setOpacity (strokeOpacity);
    g.drawImageTransformed (lineImage, getStrokeTransform(), false);
    // Restored so that the focus mark is not drawn with the stroke's opacity.
    g.setOpacity (1.0f);

    if (hasKeyboardFocus (false))
        ControlGestures::drawFocusMark (g, juce::Rectangle<float> (focusRingDiameter, focusRingDiameter).withCentre ({ centreX, centreY }));
}

void ImageKnob::valueChanged()
{
    repaint();
}

} // namespace orvant
