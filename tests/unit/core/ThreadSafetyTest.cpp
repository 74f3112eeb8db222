#include "core/PluginProcessor.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace orvant;

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    constexpr int minimumBlocks = 400;   // the audio thread must really overlap the host's edits
    // The host keeps editing until the audio thread has rendered that many blocks; the bound only
    // stops a hung audio thread from hanging the suite (sanitizer builds on two busy cores are slow).
    constexpr auto editingGiveUpAfter = std::chrono::seconds (120);

    /** The host's audio thread: renders noise until told to stop, checking every block. */
    struct AudioThread
    {
        explicit AudioThread (ORVANTAudioProcessor& p) : processor (p), thread ([this] { run(); }) {}

        ~AudioThread() { finish(); }

        /** Stops and joins the thread; true when every block it rendered was finite. */
        bool finish()
        {
            stop.store (true);

            if (thread.joinable())
                thread.join();

            return allFinite;
        }

        void run()
        {
            auto block = TestSignals::noise (2, blockSize, 0.5f);
            const auto input = block;
            juce::MidiBuffer midi;

            while (! stop.load())
            {
                block.makeCopyOf (input, true);
                processor.processBlock (block, midi);
                allFinite = allFinite && TestSignals::allFinite (block);
                blocks.fetch_add (1);
            }
        }

        ORVANTAudioProcessor& processor;
        std::atomic<bool> stop { false };
        std::atomic<int> blocks { 0 };
        bool allFinite = true;   // read only after the thread has joined
        std::thread thread;
    };

    // What hosts do at once: render on the audio thread, move every parameter, switch the style,
    // save and restore state on the message thread, and poll the activity flag from a GUI timer.
    // The ThreadSanitizer build runs this test on its own.
    TEST (ThreadSafety, AudioRendersWhileTheHostEditsSavesRestoresAndPolls)
    {
        ORVANTAudioProcessor processor;
        processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);

        std::atomic<bool> stopPolling { false };
        std::atomic<int> activeReadings { 0 };
        std::thread poller ([&]
        {
            while (! stopPolling.load())
            {
                activeReadings.fetch_add (processor.audioActive.load (std::memory_order_relaxed) ? 1 : 0);
                std::this_thread::yield();
            }
        });

        bool audioWasFinite = false;
        {
            AudioThread audio (processor);
            juce::Random random (7);
            juce::MemoryBlock state;

            const auto giveUpAt = std::chrono::steady_clock::now() + editingGiveUpAfter;

            for (int round = 0; audio.blocks.load() < minimumBlocks && std::chrono::steady_clock::now() < giveUpAt; ++round)
            {
                for (auto* parameter : processor.getParameters())
                {
                    parameter->beginChangeGesture();
                    parameter->setValueNotifyingHost (random.nextFloat());
                    parameter->endChangeGesture();
                }

                if (round % 5 == 0)
                {
                    processor.getStateInformation (state);
                    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
                }

                std::this_thread::yield();
            }

            EXPECT_GE (audio.blocks.load(), minimumBlocks);
            audioWasFinite = audio.finish();
        }

        stopPolling.store (true);
        poller.join();

        EXPECT_TRUE (audioWasFinite);
        EXPECT_GT (activeReadings.load(), 0);
    }
}
