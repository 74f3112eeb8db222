/*
 * Times the reverb on stereo noise over combinations of sample rate and block size, reporting
 * samples per second and a real-time factor. One reverb runs through all iterations of a run, so
 * its tail carries over from block to block.
 */
#include "dsp/reverb/FDNReverb.h"

#include <benchmark/benchmark.h>

using namespace orvant;

namespace
{
    /** FDNReverb::process on white noise; args: sample rate, block size. */
    void fdnReverbProcess (benchmark::State& state)
    {
        const auto rate = static_cast<double> (state.range (0));
        const auto blockSize = static_cast<int> (state.range (1));

        FDNReverb reverb;
        reverb.prepare ({ rate, static_cast<juce::uint32> (blockSize), 2 });
        reverb.setDamping (0.095f);
        reverb.setDecayTime (13.75f);

        juce::AudioBuffer<float> block (2, blockSize);
        juce::Random random (1);

        for (auto _ : state)
        {
            // process overwrites the block, so fresh noise replaces its output each time, outside
            // the timed part.
            state.PauseTiming();
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    block.setSample (ch, i, random.nextFloat() - 0.5f);
            state.ResumeTiming();

            reverb.process (block);
            benchmark::DoNotOptimize (block.getReadPointer (0));
        }

        // Counts frames, not the samples of both channels: 100 blocks of 512 make 51200, about
        // 1.07 s at 48 kHz.
        const auto samples = static_cast<double> (state.iterations()) * blockSize;
        state.SetItemsProcessed (static_cast<int64_t> (samples));
        // Seconds of audio processed per second of CPU time.
        state.counters["realtime_factor"] = benchmark::Counter (samples / rate, benchmark::Counter::kIsRate);
    }
}

BENCHMARK (fdnReverbProcess)
    ->ArgNames ({ "rate", "block" })
    ->ArgsProduct ({ { 44100, 48000, 96000 }, { 64, 512 } })
    ->Unit (benchmark::kMicrosecond);
