#pragma once

#include "core/JuceCompat.h"

#include <juce_events/juce_events.h>

#include <functional>

/** Runs the message loop on the test's (message) thread. */
namespace MessageLoop
{
    /** Dispatches messages until `done` holds or `timeoutMs` has passed; returns whether it held. */
    inline bool runUntil (const std::function<bool()>& done, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

        while (! done())
        {
            if (juce::Time::getMillisecondCounter() >= end)
                return false;

            // The tests are the message thread, and plug-in builds keep modal loops off.
            if (! orvant::JuceCompat::dispatchNextMessage (true))
                juce::Thread::sleep (1);
        }

        return true;
    }

    /** Dispatches messages for a while. */
    inline void runFor (int milliseconds)
    {
        runUntil ([] { return false; }, milliseconds);
    }
}
