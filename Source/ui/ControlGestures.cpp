/*
 * Turns wheel and key input into slider edits that land on the control's grid, each wrapped as one
 * complete gesture. Steps are shares of the range, smaller with Shift held. Movement too small for
 * a whole wheel notch or grid step is carried over to the next call, so slow scrolling and fine
 * steps still add up.
 */
#include "ControlGestures.h"

#include "dsp/primitives/ExactlyEqual.h"

#include <cmath>

namespace orvant
{

namespace ControlGestures
{
    namespace
    {
        // One notch of an X11 wheel, as the framework reports it.
        constexpr float wheelNotch = 50.0f / 256.0f;
        // Ten fine steps of 0.001 add up to 0.00999...: a whole step of the grid all the same.
        constexpr double gridTolerance = 1.0e-6;
        const juce::Colour focusColour { 0xb0f2e6dc }; // the faceplate's engraving, lit
        constexpr float focusThickness = 1.5f;

        // From a start of 0 with an interval of 0.25, 3.3 is 13.2 steps, rounds to 13 and gives
        // 3.25. The clip matters where the last step would overshoot the range.
        double onGrid (const juce::Slider& control, double value)
        {
            const auto range = control.getRange();
            const auto interval = control.getInterval();

            if (interval > 0.0)
                value = range.getStart() + interval * std::round ((value - range.getStart()) / interval);

            return range.clipValue (value);
        }
    }

    void setAsOneEdit (juce::Slider& control, double value)
    {
        // Compared after snapping, so a value that would land where the control already stands
        // opens no empty gesture.
        if (exactlyEqual (onGrid (control, value), control.getValue()))
            return;

        // Sends the drag start now and the drag end on leaving the scope, so the synchronous
        // change falls between them.
        const juce::Slider::ScopedDragNotification edit (control);
        control.setValue (value, juce::sendNotificationSync);
    }

    double defaultValue (const juce::Slider& control)
    {
        return control.getDoubleClickReturnValue();
    }

    double stepFor (const juce::ModifierKeys& mods) noexcept
    {
        return mods.isShiftDown() ? fineStep : coarseStep;
    }

    void drawFocusMark (juce::Graphics& g, juce::Rectangle<float> area)
    {
        g.setColour (focusColour);
        g.drawRoundedRectangle (area, area.getHeight() * 0.5f, focusThickness);
    }

    bool Steps::wheel (juce::Slider& control, const juce::MouseWheelDetails& details, const juce::ModifierKeys& mods)
    {
        const float delta = (! exactlyEqual (details.deltaY, 0.0f) ? details.deltaY : -details.deltaX) * (details.isReversed ? -1.0f : 1.0f);
        // Half a notch is carried and moves nothing; a second half completes one notch. The
        // fraction keeps its sign, so turning back cancels it.
        notchesCarried += delta / wheelNotch;
        const auto notches = static_cast<int> (std::trunc (notchesCarried));
        notchesCarried -= static_cast<float> (notches);

        return notches != 0 && by (control, notches * stepFor (mods));
    }

    bool Steps::key (juce::Slider& control, const juce::KeyPress& key)
    {
        const auto code = key.getKeyCode();
        const auto step = stepFor (key.getModifiers());

        if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
            by (control, step);
        else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
            by (control, -step);
        else if (code == juce::KeyPress::homeKey)
            setAsOneEdit (control, control.getMinimum());
        else if (code == juce::KeyPress::endKey)
            setAsOneEdit (control, control.getMaximum());
        else if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
            setAsOneEdit (control, defaultValue (control));
        else
            return false;

        // A recognised key counts as handled even if the control was already at its end and didn't
        // move.
        return true;
    }

    bool Steps::by (juce::Slider& control, double shareOfRange)
    {
        const auto length = control.getRange().getLength();
        // A control without an interval moves in fine steps of its range instead, which also
        // avoids a division by zero below.
        const auto interval = control.getInterval() > 0.0 ? control.getInterval() : length * fineStep;

        // Whatever moved the control since (a drag, the host) starts the count afresh.
        if (! exactlyEqual (control.getValue(), carriedAt))
            valueCarried = 0.0;

        valueCarried += shareOfRange * length;
        // The tolerance pushes away from zero in either direction, so 0.9999999 steps truncate to
        // 1 and -0.9999999 to -1, while 0.5 stays 0 and is carried.
        const auto wholeSteps = std::trunc (valueCarried / interval + std::copysign (gridTolerance, valueCarried));
        const auto before = control.getValue();

        if (! exactlyEqual (wholeSteps, 0.0))
        {
            setAsOneEdit (control, onGrid (control, before + wholeSteps * interval));
            valueCarried -= wholeSteps * interval;
        }

        // Read back from the control, since the next call compares against what it really holds.
        carriedAt = control.getValue();

        // At an end of the range nothing is kept for the way back.
        if (carriedAt <= control.getMinimum() || carriedAt >= control.getMaximum())
            valueCarried = 0.0;

        return ! exactlyEqual (carriedAt, before);
    }
}

} // namespace orvant
