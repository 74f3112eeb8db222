#pragma once

#include <functional>
#include <thread>

namespace orvant
{

/** Threads whose owner has gone while they were still winding down (a cancelled network request
    takes up to a second or so to notice). They are joined once they have ended, and at the latest
    when the plug-in's library is unloaded, so that no thread goes on running code that is no
    longer there, and no host's window waits for one meanwhile. */
namespace LeftoverThreads
{
    /** Takes the thread over; hasEnded tells, from any thread, whether it has finished its work. */
    void adopt (std::thread thread, std::function<bool()> hasEnded);

    /** How many are still waiting to be joined (for tests). */
    int count();
}

} // namespace orvant
