/*
 * Keeps handed-over threads in one list behind a mutex, each with a callback that tells whether it
 * is done. Nothing sweeps the list in the background: adopt() and count() first join the entries
 * that have ended, and the others stay until a later call or the static object's destructor, which
 * waits for them.
 */
#include "LeftoverThreads.h"

#include <mutex>
#include <utility>
#include <vector>

namespace orvant
{

namespace
{
    class Threads
    {
    public:
        static Threads& instance()
        {
            static Threads threads;
            return threads;
        }

        // Runs when the library is unloaded or the process ends. A thread still winding down may
        // hand over another one meanwhile, so the list is taken under the lock and joined outside it.
        ~Threads()
        {
            for (auto taken = takeAll(); ! taken.empty(); taken = takeAll())
                for (auto& leftover : taken)
                    leftover.thread.join();
        }

        void adopt (std::thread thread, std::function<bool()> hasEnded)
        {
            const std::lock_guard<std::mutex> held (lock);
            joinEnded();
            left.push_back ({ std::move (thread), std::move (hasEnded) });
        }

        int count()
        {
            const std::lock_guard<std::mutex> held (lock);
            joinEnded();
            return static_cast<int> (left.size());
        }

    private:
        struct Leftover
        {
            std::thread thread;
            std::function<bool()> hasEnded;
        };

        std::vector<Leftover> takeAll()
        {
            // The lock is released on return: joining under it would deadlock with a thread that
            // is itself waiting in adopt().
            const std::lock_guard<std::mutex> held (lock);
            return std::exchange (left, {});
        }

        void joinEnded()
        {
            for (auto it = left.begin(); it != left.end();)
            {
                // Runs with the lock held, so hasEnded must not call adopt() or count(). Once it
                // returns true, the join has little left to wait for.
                if (it->hasEnded())
                {
                    it->thread.join();
                    it = left.erase (it);
                }
                else
                {
                    ++it;
                }
            }
        }

        std::mutex lock;
        std::vector<Leftover> left;
    };
}

namespace LeftoverThreads
{
    void adopt (std::thread thread, std::function<bool()> hasEnded)
    {
        Threads::instance().adopt (std::move (thread), std::move (hasEnded));
    }

    int count()
    {
        return Threads::instance().count();
    }
}

} // namespace orvant
