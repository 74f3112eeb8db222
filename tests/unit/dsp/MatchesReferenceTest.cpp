// The product's engine, stages and whole chain against the reference forms they replace: the same
// calls in the same order, 10 s of noise bursts with every setting automated and style switches,
// at each rate and block size a host may use, must give the same samples, bit for bit.
#include "dsp/reverb/FDNReverb.h"
#include "dsp/primitives/Finite.h"
#include "dsp/immersion/ImmersionProcessor.h"
#include "dsp/saturation/SaturationProcessor.h"
#include "dsp/shimmer/ShimmerProcessor.h"
#include "dsp/chain/SignalChain.h"
#include "dsp/tone/ToneControl.h"
#include "dsp/vectors/WideKernels.h"
#include "reference/FDNReverb.h"
#include "reference/ImmersionProcessor.h"
#include "reference/SaturationProcessor.h"
#include "reference/ShimmerProcessor.h"
#include "reference/SignalChain.h"
#include "reference/ToneControl.h"

#include <gtest/gtest.h>

#include <optional>

#include <algorithm>
#include <cstring>
#include <type_traits>

using namespace orvant;

namespace
{
    constexpr double scenarioSeconds = 10.0;
    constexpr double burstSeconds = 0.75, silenceSeconds = 0.5;   // tails and the decay into silence
    constexpr double automationSeconds = 0.25;                    // a setting moves this often
    constexpr double styleSeconds = 2.5;                          // a style switch this often
    constexpr juce::int64 noiseSeed = 0x5eed;

    struct Scenario
    {
        double rate;
        int blockSize;
    };

    void PrintTo (const Scenario& s, std::ostream* os) { *os << s.rate << " Hz, blocks of " << s.blockSize; }

    std::string scenarioName (const ::testing::TestParamInfo<Scenario>& info)
    {
        return std::to_string (static_cast<int> (info.param.rate)) + "Hz_block" + std::to_string (info.param.blockSize);
    }

    /** Where in the scenario a block starts: drives the automation the same way for both forms. */
    struct Moment
    {
        int automationStep;   // counts automationSeconds
        int styleStep;        // counts styleSeconds
        bool styleChanged;    // a switch happens at this block
    };

    /** Fills a block with the scenario's noise: bursts and silences, the same for both forms. */
    void fillInput (juce::AudioBuffer<float>& block, juce::Random& random, juce::int64 start, double rate)
    {
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const double t = static_cast<double> (start + i) / rate;
            const bool loud = std::fmod (t, burstSeconds + silenceSeconds) < burstSeconds;
            const float left = random.nextFloat() - 0.5f, right = random.nextFloat() - 0.5f;
            block.setSample (0, i, loud ? left : 0.0f);
            block.setSample (1, i, loud ? right : 0.0f);
        }
    }

    bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int& channel, int& sample)
    {
        for (channel = 0; channel < 2; ++channel)
            for (sample = 0; sample < a.getNumSamples(); ++sample)
                if (std::memcmp (a.getReadPointer (channel) + sample, b.getReadPointer (channel) + sample, sizeof (float)) != 0)
                    return false;

        return true;
    }

    template <typename Stage>
    void prepareForScenario (Stage& stage, const juce::dsp::ProcessSpec& spec) { stage.prepare (spec); }

    /** A chain starts as a host starts the plug-in: in its first style, with no pre-delay. */
    template <typename Chain>
    void prepareChain (Chain& chain, const juce::dsp::ProcessSpec& spec)
    {
        chain.prepare (spec, 0);
        chain.applyStyleSettings (0, 0.0f);
    }

    void prepareForScenario (SignalChain& chain, const juce::dsp::ProcessSpec& spec) { prepareChain (chain, spec); }
    void prepareForScenario (reference::SignalChain& chain, const juce::dsp::ProcessSpec& spec) { prepareChain (chain, spec); }

    /** Runs a product stage and its reference side by side through the scenario; `drive` makes the
        same setting calls and the process call on either. Stops at the first differing sample. */
    template <typename Product, typename Reference, typename Drive>
    void expectSameSamples (const Scenario& scenario, Drive&& drive)
    {
        juce::ScopedNoDenormals noDenormals;   // as a host's audio thread runs

        auto product = std::make_unique<Product>();
        auto reference = std::make_unique<Reference>();
        const juce::dsp::ProcessSpec spec { scenario.rate, static_cast<juce::uint32> (scenario.blockSize), 2 };
        prepareForScenario (*product, spec);
        prepareForScenario (*reference, spec);

        const auto total = static_cast<juce::int64> (scenarioSeconds * scenario.rate);
        const auto automationSamples = static_cast<juce::int64> (automationSeconds * scenario.rate);
        const auto styleSamples = static_cast<juce::int64> (styleSeconds * scenario.rate);
        juce::AudioBuffer<float> a (2, scenario.blockSize), b (2, scenario.blockSize);
        juce::Random random (noiseSeed);
        int lastStyleStep = 0;

        for (juce::int64 start = 0; start < total; start += scenario.blockSize)
        {
            const int length = static_cast<int> (std::min<juce::int64> (scenario.blockSize, total - start));
            a.setSize (2, length, false, false, true);
            b.setSize (2, length, false, false, true);
            fillInput (a, random, start, scenario.rate);
            b.makeCopyOf (a, true);

            const int styleStep = static_cast<int> (start / styleSamples);
            const Moment moment { static_cast<int> (start / automationSamples), styleStep, styleStep != lastStyleStep };
            lastStyleStep = styleStep;

            drive (*product, a, moment);
            drive (*reference, b, moment);

            int channel = 0, sample = 0;
            if (! sameBits (a, b, channel, sample))
            {
                FAIL() << "first difference at sample " << start + sample << " of channel " << channel << ": "
                       << a.getSample (channel, sample) << " against the reference's " << b.getSample (channel, sample);
            }
        }
    }

    /** A value that wanders over [low, high] with the automation steps. */
    float automated (int step, float low, float high, int salt = 0)
    {
        const float phase = static_cast<float> ((step * 7 + salt * 3) % 11) / 10.0f;
        return low + (high - low) * phase;
    }

    class MatchesReference : public ::testing::TestWithParam<Scenario> {};

    /** The engine's scenario, with the kernels the processor has or with dispatch to AVX2 turned off. */
    void expectEngineMatches (const Scenario& scenario, bool holdWideKernelsBack)
    {
        std::optional<WideKernels::ScopedAvx2Disabled> avx2Disabled;

        if (holdWideKernelsBack)
            avx2Disabled.emplace();

        expectSameSamples<FDNReverb, reference::FDNReverb> (scenario, [] (auto& engine, auto& block, const Moment& m)
        {
            const auto& style = Styles::row (m.styleStep % Styles::count);

            if (m.styleChanged)
                engine.reset();

            engine.setDamping (style.damping);
            engine.setStereoWidth (style.stereoWidth);
            engine.setDecayTime (automated (m.automationStep, 5.0f, 30.0f));
            engine.setPreDelay (automated (m.automationStep, 0.0f, 120.0f, 1));
            engine.process (block);
        });
    }

    TEST_P (MatchesReference, Engine)
    {
        if (! WideKernels::available())
            GTEST_SKIP() << "no eight-wide kernels here (a processor without AVX2, or a build of the plain forms): "
                            "EngineFourWide checks the form that runs";

        expectEngineMatches (GetParam(), false);
    }

    // The test above runs the eight-wide kernels; this runs the four-wide ones.
    TEST_P (MatchesReference, EngineFourWide)
    {
        expectEngineMatches (GetParam(), true);
    }

    /** The shimmer layer's scenario, with the kernels the processor has or with dispatch to AVX2 turned off. */
    void expectShimmerMatches (const Scenario& scenario, bool holdWideKernelsBack)
    {
        std::optional<WideKernels::ScopedAvx2Disabled> avx2Disabled;

        if (holdWideKernelsBack)
            avx2Disabled.emplace();

        expectSameSamples<ShimmerProcessor, reference::ShimmerProcessor> (scenario, [] (auto& shimmer, auto& block, const Moment& m)
        {
            if (m.styleChanged)
                shimmer.reset();

            shimmer.process (block, 1.0f);
        });
    }

    TEST_P (MatchesReference, ShimmerLayer)
    {
        expectShimmerMatches (GetParam(), false);
    }

    // The sources' mix and the voices' reads in their four-wide and one-sample forms.
    TEST_P (MatchesReference, ShimmerLayerFourWide)
    {
        expectShimmerMatches (GetParam(), true);
    }

    // The chain plays the layer at full level; any other level, changing from block to block,
    // scales the sources' gains.
    TEST_P (MatchesReference, ShimmerLayerAtChangingLevels)
    {
        expectSameSamples<ShimmerProcessor, reference::ShimmerProcessor> (GetParam(), [] (auto& shimmer, auto& block, const Moment& m)
        {
            shimmer.process (block, automated (m.automationStep, 0.05f, 1.0f, 11));
        });
    }

    TEST_P (MatchesReference, Tone)
    {
        expectSameSamples<ToneControl, reference::ToneControl> (GetParam(), [] (auto& tone, auto& block, const Moment& m)
        {
            if (m.automationStep == 0)
            {
                tone.setLowShelfFreq (250.0f);
                tone.setLowShelfGain (0.0f);
                tone.setHighShelfFreq (8000.0f);
                tone.setHighShelfGain (0.0f);
            }

            tone.setHue (automated (m.automationStep, 0.0f, 1.0f));
            tone.process (block);
        });
    }

    TEST_P (MatchesReference, Immersion)
    {
        expectSameSamples<ImmersionProcessor, reference::ImmersionProcessor> (GetParam(), [] (auto& immersion, auto& block, const Moment& m)
        {
            immersion.process (block, automated (m.automationStep, 0.0f, 1.0f, 2));
        });
    }

    /** The saturation's scenario, its output gain gliding up to where the limit holds the output,
        with the kernels the processor has or with dispatch to AVX2 turned off. */
    void expectSaturationMatches (const Scenario& scenario, bool holdWideKernelsBack)
    {
        std::optional<WideKernels::ScopedAvx2Disabled> avx2Disabled;

        if (holdWideKernelsBack)
            avx2Disabled.emplace();

        expectSameSamples<SaturationProcessor, reference::SaturationProcessor> (scenario, [] (auto& saturation, auto& block, const Moment& m)
        {
            saturation.setHue (automated (m.automationStep, 0.0f, 1.0f, 3));
            saturation.process (block, automated (m.automationStep, 1.0f, 10.0f, 4), automated (m.automationStep / 2, -16.0f, 12.0f, 12));
        });
    }

    TEST_P (MatchesReference, Saturation)
    {
        expectSaturationMatches (GetParam(), false);
    }

    TEST_P (MatchesReference, SaturationFourWide)
    {
        expectSaturationMatches (GetParam(), true);
    }

    TEST_P (MatchesReference, WholeChain)
    {
        expectSameSamples<SignalChain, reference::SignalChain> (GetParam(), [] (auto& chain, auto& block, const Moment& m)
        {
            SignalChain::Controls controls;
            controls.style = m.styleStep % Styles::count;
            controls.depth = automated (m.automationStep, 0.0f, 1.0f, 5);
            controls.hue = automated (m.automationStep, 0.0f, 1.0f, 6);
            controls.expanse = automated (m.automationStep, 0.0f, 1.0f, 7);
            controls.mix = automated (m.automationStep, 0.0f, 1.0f, 8);
            controls.drive = automated (m.automationStep, 1.0f, 10.0f, 9);

            // A preset recall from the editor sets the style's engine settings with a pre-delay.
            if (m.styleChanged)
                chain.applyStyleSettings (controls.style, automated (m.automationStep, 0.0f, 120.0f, 10));

            chain.process (block, controls);
        });
    }

    /** Stereo material for the saturation, whose right channel's envelope starts from where
        the left one ended: channels far apart in level, and a left channel with a sample far
        beyond full scale (the largest the stage takes as it is), which its envelope is slowest to
        forget. Beyond that the stage holds the sample, where the reference could overflow for good. */
    struct SaturationMaterial
    {
        const char* name;
        float (*left) (int sample, float noise);
        float (*right) (int sample, float noise);
    };

    void PrintTo (const SaturationMaterial& m, std::ostream* os) { *os << m.name; }

    class SaturationMaterials : public ::testing::TestWithParam<SaturationMaterial> {};

    TEST_P (SaturationMaterials, GiveTheReferencesSamples)
    {
        juce::ScopedNoDenormals noDenormals;
        constexpr int totalSamples = 24 * 512;
        const auto& material = GetParam();

        // At 64 a stereo block's envelope runs in segments of 16 samples, each guessed from a few
        // samples before it: the material's slow and far-apart envelopes test the guesses' rejoins,
        // in the eight-wide and the four-wide form.
        for (const auto& [blockSize, holdWideKernelsBack] : { std::pair { 64, false }, std::pair { 512, false },
                                                             std::pair { 64, true }, std::pair { 512, true } })
        {
            std::optional<WideKernels::ScopedAvx2Disabled> avx2Disabled;

            if (holdWideKernelsBack)
                avx2Disabled.emplace();

            SaturationProcessor product;
            reference::SaturationProcessor reference;
            product.prepare ({ 48000.0, static_cast<juce::uint32> (blockSize), 2 });
            reference.prepare ({ 48000.0, static_cast<juce::uint32> (blockSize), 2 });

            juce::Random random (noiseSeed);
            juce::AudioBuffer<float> a (2, blockSize), b (2, blockSize);

            for (int block = 0; block < totalSamples / blockSize; ++block)
            {
                for (int i = 0; i < blockSize; ++i)
                {
                    const int sample = block * blockSize + i;
                    a.setSample (0, i, material.left (sample, random.nextFloat() - 0.5f));
                    a.setSample (1, i, material.right (sample, random.nextFloat() - 0.5f));
                }

                b.makeCopyOf (a, true);
                const float drive = automated (block * blockSize / 512, 1.0f, 10.0f);
                product.process (a, drive, -16.0f);
                reference.process (b, drive, -16.0f);

                int channel = 0, sample = 0;
                ASSERT_TRUE (sameBits (a, b, channel, sample))
                    << "blocks of " << blockSize << (holdWideKernelsBack ? " (four-wide)" : "") << ", block " << block
                    << ", channel " << channel << ", sample " << sample;
            }
        }
    }

    INSTANTIATE_TEST_SUITE_P (Stereo, SaturationMaterials, ::testing::Values (
        SaturationMaterial { "loudLeftSilentRight", [] (int, float n) { return n; }, [] (int, float) { return 0.0f; } },
        SaturationMaterial { "silentLeftLoudRight", [] (int, float) { return 0.0f; }, [] (int, float n) { return n; } },
        SaturationMaterial { "faintLeftLoudRight", [] (int, float n) { return n * 1.0e-4f; }, [] (int, float n) { return n * 2.0f; } },
        SaturationMaterial { "oppositePolarity", [] (int s, float) { return std::sin (0.01f * static_cast<float> (s)); },
                                                 [] (int s, float) { return -std::sin (0.01f * static_cast<float> (s)); } },
        SaturationMaterial { "leftAtTheLargestSampleTaken", [] (int s, float n) { return s == 700 ? largestInputSample : n; }, [] (int, float n) { return n; } }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    // Blocks longer than the stage was prepared for, far longer or a few samples longer than an odd
    // size, and a mono block, take the sample-by-sample path (and stay within the stage's buffers).
    TEST (SaturationBlocks, LongerThanPreparedAndMonoGiveTheReferencesSamples)
    {
        for (const auto& [prepared, length] : { std::pair { 64, 256 }, std::pair { 61, 63 } })
        {
            SaturationProcessor product;
            reference::SaturationProcessor reference;
            product.prepare ({ 48000.0, static_cast<juce::uint32> (prepared), 2 });
            reference.prepare ({ 48000.0, static_cast<juce::uint32> (prepared), 2 });
            juce::Random random (noiseSeed);

            for (const int channels : { 2, 1, 2 })
            {
                juce::AudioBuffer<float> a (channels, length), b (channels, length);

                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < length; ++i)
                        a.setSample (ch, i, random.nextFloat() - 0.5f);

                b.makeCopyOf (a, true);
                product.process (a, 7.2f, -16.0f);
                reference.process (b, 7.2f, -16.0f);

                for (int ch = 0; ch < channels; ++ch)
                    EXPECT_EQ (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), static_cast<size_t> (length) * sizeof (float)), 0)
                        << "prepared for " << prepared << ", blocks of " << length << ", " << channels << " channels";
            }
        }
    }

    INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, MatchesReference, ::testing::Values (
        Scenario { 44100.0, 1 }, Scenario { 44100.0, 64 }, Scenario { 44100.0, 480 }, Scenario { 44100.0, 512 }, Scenario { 44100.0, 4096 },
        Scenario { 48000.0, 1 }, Scenario { 48000.0, 64 }, Scenario { 48000.0, 480 }, Scenario { 48000.0, 512 }, Scenario { 48000.0, 4096 },
        Scenario { 96000.0, 1 }, Scenario { 96000.0, 64 }, Scenario { 96000.0, 480 }, Scenario { 96000.0, 512 }, Scenario { 96000.0, 4096 }),
        scenarioName);
}
