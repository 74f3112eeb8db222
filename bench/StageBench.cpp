#include "core/PluginProcessor.h"
#include "dsp/reverb/FDNReverb.h"
#include "dsp/vectors/WideKernels.h"
#include "dsp/vectors/WideVectors.h"

#include <benchmark/benchmark.h>

#include <optional>

using namespace orvant;

namespace
{
    constexpr double benchRate = 48000.0;

    /** Fresh noise for every block, copied from one long take made before the timing starts.
        Pausing the timer around a fill cost about 1.4 µs a block, more than a small stage's
        whole block at 64 samples; the copy, far cheaper, is timed with the stage. */
    class NoiseTake
    {
    public:
        NoiseTake()
        {
            juce::Random random (1);

            for (int ch = 0; ch < take.getNumChannels(); ++ch)
                for (int i = 0; i < take.getNumSamples(); ++i)
                    take.setSample (ch, i, random.nextFloat() - 0.5f);
        }

        void copyNextInto (juce::AudioBuffer<float>& block)
        {
            const int length = block.getNumSamples();

            if (position + length > take.getNumSamples())
                position = 0;

            for (int ch = 0; ch < block.getNumChannels(); ++ch)
                block.copyFrom (ch, 0, take, ch % take.getNumChannels(), position, length);

            position += length;
        }

    private:
        juce::AudioBuffer<float> take { 2, static_cast<int> (benchRate) };
        int position = 0;
    };

    /** Runs one stage's process on fresh noise each block and reports the real-time factor; the
        block size is the benchmark's argument blockArgument. */
    template <typename Stage, typename Run>
    void runStage (benchmark::State& state, Stage& stage, Run&& run, std::size_t blockArgument = 0)
    {
        const auto blockSize = static_cast<int> (state.range (blockArgument));
        stage.prepare ({ benchRate, static_cast<juce::uint32> (blockSize), 2 });

        juce::AudioBuffer<float> block (2, blockSize);
        NoiseTake noise;

        for (auto _ : state)
        {
            noise.copyNextInto (block);
            run (block);
            benchmark::DoNotOptimize (block.getReadPointer (0));
        }

        const auto samples = static_cast<double> (state.iterations()) * blockSize;
        state.SetItemsProcessed (static_cast<int64_t> (samples));
        state.counters["realtime_factor"] = benchmark::Counter (samples / benchRate, benchmark::Counter::kIsRate);
    }

    void toneControl (benchmark::State& state)
    {
        ToneControl stage;
        stage.setHue (0.3f); // a glide in progress for most of the run
        runStage (state, stage, [&] (auto& block) { stage.process (block); });
    }

    void immersion (benchmark::State& state)
    {
        ImmersionProcessor stage;
        runStage (state, stage, [&] (auto& block) { stage.process (block, 0.4f); });
    }

    /** The two together, as the styles with both run them: one pipeline. */
    void toneThenImmersion (benchmark::State& state)
    {
        ToneControl tone;
        tone.prepare ({ benchRate, static_cast<juce::uint32> (state.range (0)), 2 });
        tone.setHue (0.3f);
        ImmersionProcessor stage;
        runStage (state, stage, [&] (auto& block) { stage.processAfter (tone, block, 0.4f); });
    }

    void shimmer (benchmark::State& state)
    {
        ShimmerProcessor stage;
        runStage (state, stage, [&] (auto& block) { stage.process (block, 1.0f); });
    }

#if ORVANT_SSE_KERNELS && JUCE_USE_SIMD
    /** The one chain of the shimmer layer that its samples fix: its 1 kHz voice filter takes voice 1
        and then voice 2 through one state in every sample period, two filter steps that wait on each
        other. The layer cannot take less than this a block, whatever runs in the chain's waits. */
    struct ShimmerVoiceChain
    {
        static constexpr float voiceLowPassHz = 1000.0f; // the layer's voice filter
        BiquadLanes lowPass;

        void prepare (const juce::dsp::ProcessSpec& spec)
        {
            const auto coefficients = juce::dsp::IIR::Coefficients<float>::makeLowPass (spec.sampleRate, voiceLowPassHz);
            lowPass.setCoefficients (0, *coefficients);
            lowPass.setCoefficients (1, *coefficients);
            lowPass.reset();
        }

        void process (juce::AudioBuffer<float>& block)
        {
            auto* left = block.getWritePointer (0);
            auto* right = block.getWritePointer (1);
            auto held = lowPass.hold();

            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const __m128 first = held.processSample (lowPair (left[i], right[i]));
                const __m128 second = held.processSample (lowPair (right[i], left[i]));
                _mm_store_ss (left + i, first);
                _mm_store_ss (right + i, second);
            }

            lowPass.release (held);
        }
    };

    void shimmerVoiceChain (benchmark::State& state)
    {
        ShimmerVoiceChain chain;
        runStage (state, chain, [&] (auto& block) { chain.process (block); });
    }
#endif

    void saturation (benchmark::State& state)
    {
        SaturationProcessor stage;
        stage.setHue (0.4f);
        runStage (state, stage, [&] (auto& block) { stage.process (block, 7.2f, -16.0f); });
    }

    /** A stage in the form its hand-written AVX2 kernels give it (avx2 1) or in the four-wide and
        compiler-cloned forms a processor without AVX2 runs (avx2 0), made and run the same way:
        whether each AVX2 kernel pays for itself. */
    template <typename Stage, typename Run>
    void inKernelForm (benchmark::State& state, Run&& run)
    {
        std::optional<WideKernels::ScopedAvx2Disabled> fourWide;

        if (state.range (0) == 0)
            fourWide.emplace();

        Stage stage; // stages choose their kernels when they are made
        fourWide.reset();
        runStage (
            state, stage, [&] (auto& block) { run (stage, block); }, 1);
    }

    void reverbKernels (benchmark::State& state)
    {
        inKernelForm<FDNReverb> (state, [] (auto& reverb, auto& block) { reverb.process (block); });
    }

    void shimmerKernels (benchmark::State& state)
    {
        inKernelForm<ShimmerProcessor> (state, [] (auto& stage, auto& block) { stage.process (block, 1.0f); });
    }

    void saturationKernels (benchmark::State& state)
    {
        inKernelForm<SaturationProcessor> (state, [] (auto& stage, auto& block) { stage.process (block, 7.2f, -16.0f); });
    }

    void immersionKernels (benchmark::State& state)
    {
        inKernelForm<ImmersionProcessor> (state, [] (auto& stage, auto& block) { stage.process (block, 0.4f); });
    }

    /** The whole processBlock of one style (args: style, block size) at 48 kHz. */
    void processBlock (benchmark::State& state)
    {
        const auto style = static_cast<float> (state.range (0));
        const auto blockSize = static_cast<int> (state.range (1));

        ORVANTAudioProcessor processor;
        processor.enableAllBuses();
        auto* styleParameter = processor.getAPVTS().getParameter ("style");
        styleParameter->setValueNotifyingHost (styleParameter->convertTo0to1 (style));
        processor.prepareToPlay (benchRate, blockSize);

        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        NoiseTake noise;

        for (auto _ : state)
        {
            noise.copyNextInto (block);
            processor.processBlock (block, midi);
            benchmark::DoNotOptimize (block.getReadPointer (0));
        }

        const auto samples = static_cast<double> (state.iterations()) * blockSize;
        state.SetItemsProcessed (static_cast<int64_t> (samples));
        state.counters["realtime_factor"] = benchmark::Counter (samples / benchRate, benchmark::Counter::kIsRate);
    }
}

BENCHMARK (toneControl)->ArgName ("block")->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK (immersion)->ArgName ("block")->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK (toneThenImmersion)->ArgName ("block")->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK (shimmer)->ArgName ("block")->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
#if ORVANT_SSE_KERNELS && JUCE_USE_SIMD
BENCHMARK (shimmerVoiceChain)->ArgName ("block")->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
#endif
BENCHMARK (saturation)->ArgName ("block")->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
#if ORVANT_AVX2_KERNELS
BENCHMARK (reverbKernels)->ArgNames ({ "avx2", "block" })->ArgsProduct ({ { 1, 0 }, { 64, 512 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (shimmerKernels)->ArgNames ({ "avx2", "block" })->ArgsProduct ({ { 1, 0 }, { 64, 512 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (saturationKernels)->ArgNames ({ "avx2", "block" })->ArgsProduct ({ { 1, 0 }, { 64, 512 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (immersionKernels)->ArgNames ({ "avx2", "block" })->ArgsProduct ({ { 1, 0 }, { 64, 512 } })->Unit (benchmark::kMicrosecond);
#endif
BENCHMARK (processBlock)
    ->ArgNames ({ "style", "block" })
    ->ArgsProduct ({ { 0, 1, 2 }, { 64, 512 } })
    ->Unit (benchmark::kMicrosecond);
