/*
 * Runs one message thread for the plug-in's instances, and gives its role to the host's thread
 * while a window is open. ThreadUser and HostDriven change two counts in one shared Loop, and
 * these decide whether the thread runs. When the last window goes, the thread starts again if
 * instances remain.
 */
#include "Lv2MessageLoop.h"

#include <mutex>

namespace orvant
{

namespace
{
    class MessageThread : public juce::Thread
    {
    public:
        MessageThread() : juce::Thread ("ORVANT message thread") {}

        void run() override
        {
            juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
            started.signal();

            while (! threadShouldExit())
                if (! JuceCompat::dispatchNextMessage (true))
                    juce::Thread::sleep (1);
        }

        void begin()
        {
            // Drops a signal left by an earlier start whose wait ran out, which would end this
            // wait before the new thread has claimed its role.
            started.reset();

            // The thread is the message thread before anyone posts to it.
            if (startThread (juce::Thread::Priority::high))
                started.wait (10000);
        }

        void end() { stopThread (-1); }

    private:
        juce::WaitableEvent started;
    };

    /** Counts who needs the loop: instances want it on the plug-in's thread unless a window drives it. */
    class Loop
    {
    public:
        static Loop& get()
        {
            static Loop loop;
            return loop;
        }

        void addInstance() { change (+1, 0); }
        void removeInstance() { change (-1, 0); }
        void addWindow() { change (0, +1); }
        void removeWindow() { change (0, -1); }

    private:
        // The lock is held until the thread has started or stopped. With two instances, opening a
        // window gives 2 and 1, which stops the thread; closing it gives 2 and 0, which starts it.
        void change (int instanceDelta, int windowDelta)
        {
            const std::lock_guard<std::mutex> held (lock);
            instances += instanceDelta;
            windows += windowDelta;

            const bool wanted = instances > 0 && windows == 0;

            if (wanted && ! thread.isThreadRunning())
                thread.begin();
            else if (! wanted && thread.isThreadRunning())
                thread.end();
        }

        std::mutex lock;
        MessageThread thread;
        int instances = 0, windows = 0;
    };
}

namespace Lv2MessageLoop
{
    ThreadUser::ThreadUser() { Loop::get().addInstance(); }
    ThreadUser::~ThreadUser() { Loop::get().removeInstance(); }

    HostDriven::HostDriven()
    {
        // Comes first, so that the plug-in's thread has ended before this one takes the role.
        Loop::get().addWindow();
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    }

    HostDriven::~HostDriven() { Loop::get().removeWindow(); }

    void HostDriven::runMessages()
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

        while (JuceCompat::dispatchNextMessage (true))
        {
        }
    }
}

} // namespace orvant
