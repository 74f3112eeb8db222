#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Real mouse events from the framework's main mouse source, for driving widgets' handlers. */
namespace MouseEvents
{
    inline juce::ModifierKeys leftButton() { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier); }
    inline juce::ModifierKeys rightButton() { return juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier); }
    inline juce::ModifierKeys noButton() { return {}; }

    /** An event at a point in the component's own coordinates. */
    inline juce::MouseEvent at (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods,
                                juce::Point<float> downPosition = {})
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &component, &component, now, downPosition, now, 1,
                                 position != downPosition);
    }
}
