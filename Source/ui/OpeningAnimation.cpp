/*
 * Raises the display of each added control to its parameter's value, one step per call. Values are
 * set without notification, so the rise is not written back to the parameters. Controls must be
 * added before the rise ends: afterwards step returns at once and would leave a new one at its
 * lowered start.
 */
#include "OpeningAnimation.h"

#include "dsp/primitives/ExactlyEqual.h"
#include "ImageSlider.h"

namespace orvant
{

void OpeningAnimation::add (juce::Slider& control, std::atomic<float>& parameterValue)
{
    const float target = parameterValue.load();
    controls.push_back ({ &control, &parameterValue, target, true });
    control.setValue (target - depth, juce::dontSendNotification);
}

bool OpeningAnimation::isHeld (const juce::Slider& control)
{
    // The image sliders track their own drags; the knob is a framework slider.
    const auto* imageSlider = dynamic_cast<const ImageSlider*> (&control);
    return control.isMouseButtonDown() || (imageSlider != nullptr && imageSlider->isBeingDragged());
}

void OpeningAnimation::release (juce::Slider& control)
{
    for (auto& animated : controls)
        if (animated.control == &control && animated.animating)
            stop (animated);
}

void OpeningAnimation::stop (AnimatedControl& animated)
{
    // Showing what the parameter holds now, whatever moved it.
    animated.animating = false;
    animated.control->setValue (animated.parameterValue->load(), juce::dontSendNotification);
}

void OpeningAnimation::step()
{
    if (! active)
        return;

    ++frame;
    const float t = static_cast<float> (frame) / static_cast<float> (ticks);
    // Quadratic ease-out, fast first and slow at the end: at frame 5 of 15, t is 1/3 and eased
    // about 0.556, so a target of 0.5 shows as 0.433.
    const float eased = 1.0f - (1.0f - t) * (1.0f - t);
    const bool lastFrame = frame >= ticks;

    for (auto& animated : controls)
    {
        if (! animated.animating)
            continue;

        const float current = animated.parameterValue->load();
        // The target was copied from this same atomic, so an exact comparison catches even the
        // smallest move of the parameter.
        const bool taken = isHeld (*animated.control) || ! exactlyEqual (current, animated.target);

        if (taken || lastFrame)
        {
            stop (animated);
            continue;
        }

        animated.control->setValue (animated.target - depth + depth * eased, juce::dontSendNotification);
    }

    if (lastFrame)
        active = false;
}

} // namespace orvant
