#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <vector>

namespace orvant
{

/** The window's opening rise: each control starts a little below its parameter's value and rises
    to it, eased, over a half-second of timer ticks. Only the display moves: the parameters keep
    their values throughout. A control stops as soon as the user takes it or its parameter moves,
    and always ends showing the parameter's value. */
class OpeningAnimation
{
public:
    static constexpr int ticks = 15;
    static constexpr float depth = 0.15f; // how far below their values the controls start

    /** Adds a control and shows it at its starting point at once. */
    void add (juce::Slider& control, std::atomic<float>& parameterValue);
    /** The user takes a control: it stops and shows its parameter's value at once. */
    void release (juce::Slider& control);
    /** One tick of the rise; the last one ends it. */
    void step();
    bool isActive() const noexcept { return active; }

private:
    struct AnimatedControl
    {
        juce::Slider* control;
        std::atomic<float>* parameterValue;
        float target;
        bool animating;
    };

    static bool isHeld (const juce::Slider& control);
    static void stop (AnimatedControl& animated);

    std::vector<AnimatedControl> controls;
    int frame = 0;
    bool active = true;
};

} // namespace orvant
