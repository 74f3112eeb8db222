/*
 * Sends a unit impulse through the whole processor at five sample rates and checks how long the
 * answer takes to fall by 60 dB and how high it peaks. Each case pairs a style with an expanse.
 * The time is held to the nominal seconds for that expanse, while the level is only compared with
 * the same case rendered at 48 kHz.
 */
#include "core/PluginProcessor.h"
#include "support/ProcessorParameters.h"
#include "support/TestSignals.h"
#include "SignalAnalysis.h"
#include "dsp/primitives/ExactlyEqual.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvant;

namespace
{
    constexpr int blockSize = 512;
    constexpr double referenceRate = 48000.0;
    constexpr std::array<double, 5> sampleRates { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    constexpr double audibleBandHz = 16000.0;
    // A share of the nominal time, not seconds: a nominal 4 s may measure from 3.6 to 4.4 s.
    constexpr double decayTolerance = 0.1;
    constexpr float peakToleranceDb = 3.0f;

    struct ImpulseResponse
    {
        double decaySeconds = 0.0;
        float peakDb = 0.0f;
    };

    /** Removes what lies above the audible band: at high rates most of a one-sample impulse's
        energy does, where the damping shelf shortens it. */
    void lowPassAudibleBand (juce::AudioBuffer<float>& signal, double sampleRate)
    {
        const auto coefficients = juce::dsp::IIR::Coefficients<float>::makeLowPass (sampleRate, audibleBandHz);

        for (int ch = 0; ch < signal.getNumChannels(); ++ch)
        {
            // Two second-order filters in series fall at 24 dB per octave. They are made anew for
            // each channel because they carry state from sample to sample.
            juce::dsp::IIR::Filter<float> first (coefficients), second (coefficients);
            auto* samples = signal.getWritePointer (ch);

            for (int i = 0; i < signal.getNumSamples(); ++i)
                samples[i] = second.processSample (first.processSample (samples[i]));
        }
    }

    /** The whole chain's answer to a unit impulse, as a host would render it. */
    ImpulseResponse measureImpulseResponse (double sampleRate, int style, float expanse)
    {
        ORVANTAudioProcessor processor;
        processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
        ProcessorParameters::set (processor, "style", static_cast<float> (style));
        processor.prepareToPlay (sampleRate, blockSize);
        ProcessorParameters::set (processor, "expanse", expanse);
        ProcessorParameters::set (processor, "mix", 1.0f);

        // Long enough for the -60 dB point plus the tolerance and some margin.
        const double nominal = ParamSpecs::decaySecondsForExpanse (expanse);
        // A nominal 4 s gives 4 * 1.2 + 1 = 5.8 s, which is 278400 samples at 48 kHz.
        auto signal = TestSignals::impulse (2, static_cast<int> ((nominal * 1.2 + 1.0) * sampleRate));
        juce::MidiBuffer midi;
        TestSignals::processInBlocks (signal, blockSize, [&] (auto& block) { processor.processBlock (block, midi); });

        ImpulseResponse result;
        // The peak is read first because the low-pass below overwrites the signal.
        result.peakDb = juce::Decibels::gainToDecibels (SignalAnalysis::peak (signal));
        lowPassAudibleBand (signal, sampleRate);
        // A signal with no measurable -60 dB point becomes -1 s, which lies outside the tolerance
        // of any positive nominal time, so the case fails instead of passing unnoticed.
        result.decaySeconds = SignalAnalysis::decayTimeToMinus60dB (signal, sampleRate).value_or (-1.0);
        return result;
    }

    struct DecayCase
    {
        const char* name;
        int style;
        float expanse;
    };

    // GoogleTest finds this by argument-dependent lookup and prints the name; otherwise it would
    // dump the struct's bytes.
    void PrintTo (const DecayCase& c, std::ostream* os) { *os << c.name; }

    class DecayAtEveryRate : public ::testing::TestWithParam<DecayCase> {};

    // The line lengths get their random adjustments per rate by design, so the rates are
    // compared on what a listener hears: the seconds to -60 dB and the level.
    TEST_P (DecayAtEveryRate, HoldsItsSecondsAndLevel)
    {
        const auto& c = GetParam();
        const double nominal = ParamSpecs::decaySecondsForExpanse (c.expanse);
        const auto reference = measureImpulseResponse (referenceRate, c.style, c.expanse);

        for (const auto rate : sampleRates)
        {
            // Reuses the reference instead of rendering it twice. At 48 kHz the level is thus
            // compared with itself, and only the decay check can fail.
            const auto measured = orvant::exactlyEqual (rate, referenceRate) ? reference : measureImpulseResponse (rate, c.style, c.expanse);

            EXPECT_NEAR (measured.decaySeconds, nominal, decayTolerance * nominal) << rate << " Hz";
            EXPECT_NEAR (measured.peakDb, reference.peakDb, peakToleranceDb) << rate << " Hz";
            std::cout << "[ measured ] " << c.name << " at " << rate << " Hz: " << measured.decaySeconds
                      << " s to -60 dB, peak " << measured.peakDb << " dB\n";
        }
    }

    // The names become part of the test names, so each must be unique and hold only letters,
    // digits and underscores.
    INSTANTIATE_TEST_SUITE_P (StylesAndExpanses, DecayAtEveryRate, ::testing::Values (
        DecayCase { "canyonShortest", 0, 0.0f },
        DecayCase { "canyonMiddle", 0, 0.5f },
        DecayCase { "canyonLongest", 0, 1.0f },
        DecayCase { "cathedralShortest", 1, 0.0f },
        DecayCase { "cathedralMiddle", 1, 0.5f },
        DecayCase { "cathedralLongest", 1, 1.0f },
        DecayCase { "infernoShortest", 2, 0.0f },
        DecayCase { "infernoMiddle", 2, 0.5f },
        DecayCase { "infernoLongest", 2, 1.0f }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });
}
