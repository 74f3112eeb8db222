#include "core/PluginProcessor.h"

#include <benchmark/benchmark.h>

using namespace orvant;

namespace
{
    constexpr double benchRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr double burstSeconds = 1.0;
    constexpr double silenceSeconds = 600.0; // ten minutes, far past the longest decay

    enum class Input
    {
        noise = 0,
        lateSilence = 1
    };

    /** Loud noise (peaks near 0.9) or silence. */
    void fillBlock (juce::AudioBuffer<float>& block, bool noise, juce::Random& random)
    {
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (ch, i, noise ? 1.8f * (random.nextFloat() - 0.5f) : 0.0f);
    }

    void renderBlocks (ORVANTAudioProcessor& processor, double seconds, bool noise, juce::Random& random)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        const auto blocks = static_cast<int> (seconds * benchRate / blockSize);

        for (int b = 0; b < blocks; ++b)
        {
            fillBlock (block, noise, random);
            processor.processBlock (block, midi);
        }
    }

    /** Processing cost on loud noise against ten minutes into the silence after a loud burst
        (args: style, input). Values decaying through the subnormal range would make the second
        many times slower; with flush-to-zero for the whole block they cost the same. */
    void silentTail (benchmark::State& state)
    {
        const auto style = static_cast<float> (state.range (0));
        const auto input = static_cast<Input> (state.range (1));

        ORVANTAudioProcessor processor;
        auto set = [&] (const char* id, float value) {
            auto* parameter = processor.getAPVTS().getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        };

        set ("style", style);
        processor.prepareToPlay (benchRate, blockSize);
        set ("expanse", 1.0f); // the longest decay rings longest
        set ("mix", 1.0f);

        juce::Random random (1);
        renderBlocks (processor, burstSeconds, true, random);

        if (input == Input::lateSilence)
            renderBlocks (processor, silenceSeconds, false, random);

        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;

        for (auto _ : state)
        {
            state.PauseTiming();
            fillBlock (block, input == Input::noise, random);
            state.ResumeTiming();

            processor.processBlock (block, midi);
            benchmark::DoNotOptimize (block.getReadPointer (0));
        }

        const auto samples = static_cast<double> (state.iterations()) * blockSize;
        state.counters["realtime_factor"] = benchmark::Counter (samples / benchRate, benchmark::Counter::kIsRate);
    }
}

BENCHMARK (silentTail)
    ->ArgNames ({ "style", "lateSilence" })
    ->ArgsProduct ({ { 0, 1, 2 }, { 0, 1 } })
    ->Iterations (4000) // fixed, so the ten-minute set-up runs once per case
    ->Unit (benchmark::kMicrosecond);
