#include "LeftoverThreads.h"

#include <mutex>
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

        // Runs when the library is unloaded or the process ends.
        ~Threads()
        {
            for (auto& leftover : left)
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

        void joinEnded()
        {
            for (auto it = left.begin(); it != left.end();)
            {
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
