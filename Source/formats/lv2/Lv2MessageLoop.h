#pragma once

#include "core/JuceCompat.h"

#include <juce_events/juce_events.h>

namespace orvant
{

/** Where JUCE's messages (the parameter tree's updates, the announcement client's answers) are
    handled inside an LV2 host, which has no JUCE message loop of its own: on a thread of the
    plug-in's own while no window is open, and on the host's user-interface thread, in the window's
    idle calls, while one is. Shared by every instance and window in the process. */
namespace Lv2MessageLoop
{
    /** Keeps the plug-in's message thread running while it lives (unless a window drives the loop). */
    class ThreadUser
    {
    public:
        ThreadUser();
        ~ThreadUser();
    };

    /** While it lives, the host's thread that made it is JUCE's message thread, and runMessages()
        handles what is pending; the plug-in's own thread stands still meanwhile. */
    class HostDriven
    {
    public:
        HostDriven();
        ~HostDriven();

        void runMessages();
    };
}

} // namespace orvant
