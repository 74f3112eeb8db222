#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>

namespace orvant
{

/** What every plug-in a user owns lets them do with a control, beside the window's designed drag
    and double-click: each one reaches the host as one edit (gesture begin, values, end), so hosts
    record it as one automation pass and one undo step. Shared by the sliders and the knob. */
namespace ControlGestures
{
    inline constexpr double coarseStep = 0.01;   // of the range: a wheel notch, an arrow key
    inline constexpr double fineStep = 0.001;    // the same with shift held
    inline constexpr float fineDragSpeed = 0.1f; // a shift-drag moves a tenth as far

    /** Sets a value as one edit of the user's; nothing reaches the host when it would not change. */
    void setAsOneEdit (juce::Slider& control, double value);

    /** The value the control returns to (its parameter's default). */
    double defaultValue (const juce::Slider& control);

    /** The step one wheel notch or arrow key makes with these modifiers. */
    double stepFor (const juce::ModifierKeys& mods) noexcept;

    /** A ring around a control that has the keyboard, drawn to suit the faceplate. */
    void drawFocusMark (juce::Graphics& g, juce::Rectangle<float> area);

    /** A control's wheel and keys. The parameters move on a grid of 1 % of their range, so the
        fine steps add up until they make one of its steps: ten of them move the value one step. */
    class Steps
    {
    public:
        /** Whole wheel notches step the value, the fraction a smooth wheel leaves is kept; true
            when the value moved. */
        bool wheel (juce::Slider& control, const juce::MouseWheelDetails& wheel, const juce::ModifierKeys& mods);

        /** Arrows step, Home and End go to the ends, Delete (or Backspace) returns the default;
            true when the key was one of them. */
        bool key (juce::Slider& control, const juce::KeyPress& key);

    private:
        bool by (juce::Slider& control, double shareOfRange);

        float notchesCarried = 0.0f;
        double valueCarried = 0.0;                                   // of the range, not yet a step
        double carriedAt = std::numeric_limits<double>::quiet_NaN(); // the value it was carried from
    };
}

} // namespace orvant
