#include "LoopLines.h"
#include "Hadamard.h"
#include "dsp/vectors/WideVectors.h"

namespace orvant
{

namespace reverb
{
    namespace
    {
        constexpr int lengthAdjustmentRange = 21; // nextInt (21) - 10: -10..+10 samples
        constexpr int lengthAdjustmentOffset = 10;

        constexpr int walkPacing = 128; // a walk moves once every 129 samples
        constexpr float walkStep = 0.003f;
        constexpr float walkExcursionSeconds = 0.0014f;
    }

    void LoopLines::prepare (const juce::dsp::ProcessSpec& spec)
    {
        const double rate = spec.sampleRate;
        walkExcursion = walkExcursionSeconds * static_cast<float> (rate);

        // Seeded by the rate alone, so the lengths are the same on every run.
        juce::Random lengthRandom (static_cast<juce::int64> (static_cast<int> (rate)));

        for (size_t l = 0; l < numLines; ++l)
        {
            const auto nominal = static_cast<int> (samplesAtRate (nominalLengths[l], rate));
            const int adjustment = lengthRandom.nextInt (lengthAdjustmentRange) - lengthAdjustmentOffset;
            const auto length = nominal + adjustment;

            auto& line = lines[l];
            line.delay.setMaximumDelay (length);
            line.length = static_cast<float> (length);
            line.delay.setDelay (line.length);
        }

        // A chunk reads its lines before writing them, so it is never longer than the shortest
        // delay any line can walk to: every read then finds its sample written.
        readableAhead = maximumChunkSamples;
        for (auto& line : lines)
            readableAhead = juce::jmin (readableAhead, line.delay.readableAheadAt (walkedDelay (line.length, -1.0f, walkExcursion)));

        walkedDelaysStale = true;
    }

    void LoopLines::reset() noexcept
    {
        for (auto& line : lines)
        {
            line.delay.clear();
            line.walk = 0.0f;
        }

        walkRandom.setSeed (walkSeed);
        walkUpdateCounter = 0;
        walkedDelaysStale = true;
    }

    float LoopLines::averageNominalSeconds (double sampleRate) noexcept
    {
        float totalLength = 0.0f;
        for (auto length : nominalLengths)
            totalLength += static_cast<float> (samplesAtRate (length, sampleRate));

        const float averageLength = totalLength / static_cast<float> (numLines);
        return averageLength / static_cast<float> (sampleRate);
    }

    float LoopLines::walkedDelay (float length, float walk, float excursion) noexcept
    {
        return juce::jlimit (length - excursion, length + excursion, length + walk * excursion);
    }

    ORVANT_WIDE_VECTORS void LoopLines::read (ChunkLanes& out, int count) noexcept
    {
        // A line's delay follows its walk, which moves only every 129th sample: the reads of a
        // chunk go in runs between the moves.
        for (int done = 0; done < count;)
        {
            if (updateRandomWalks() || std::exchange (walkedDelaysStale, false))
                applyWalkedDelays();

            const int untilWalkMoves = walkPacing - walkUpdateCounter + 1;
            const int run = juce::jmin (count - done, untilWalkMoves);

            // The run's other samples only count towards the next move.
            walkUpdateCounter += run - 1;

            readRun (out, done, run);
            done += run;
        }
    }

    /** The lines' reads of a run, done samples into the chunk, in whole blocks where there is room. */
    struct LoopLines::LineRuns
    {
        LoopLines& lines;
        ChunkLanes& reads;
        int done, run, room, length;

        forcedinline const float* straight (size_t l) const noexcept { return delay (l).straightReadAhead (done, length); }
        forcedinline float fraction (size_t l) const noexcept { return delay (l).fraction(); }
        forcedinline float* out (size_t l) const noexcept { return reads[l].data() + done; }
        forcedinline void readAlone (size_t l) const noexcept { delay (l).readAheadInBlocks (out (l), run, done, room); }
        forcedinline const DelayRing& delay (size_t l) const noexcept { return lines.lines[l].delay; }
    };

    forcedinline void LoopLines::readRun (ChunkLanes& out, int done, int run) noexcept
    {
        // A run may fill a few samples past its end: the next run writes over them, or nothing reads them.
        const int room = maximumChunkSamples - done;
        const int length = DelayRing::lengthInBlocks (run, room);
        DelayRing::interpolateInGroups<numLines> (LineRuns { *this, out, done, run, room, length }, length);
    }

    bool LoopLines::updateRandomWalks() noexcept
    {
        if (walkUpdateCounter < walkPacing)
        {
            ++walkUpdateCounter;
            return false;
        }

        walkUpdateCounter = 0;

        for (auto& line : lines)
            line.walk = juce::jlimit (-1.0f, 1.0f, line.walk + (2.0f * walkRandom.nextFloat() - 1.0f) * walkStep);

        return true;
    }

    void LoopLines::applyWalkedDelays() noexcept
    {
        for (auto& line : lines)
            line.delay.setDelay (walkedDelay (line.length, line.walk, walkExcursion));
    }

    ORVANT_WIDE_VECTORS void LoopLines::writeMixed (ChunkLanes& feedback, int count) noexcept
    {
        // The mix goes straight into each line whose next samples lie short of its ring's end; the
        // others take it from the lanes (mixed in place) as a guarded write.
        LinePointers to;
        bool anyLeft = false; // a line written from the lanes, or with copies to renew

        for (size_t l = 0; l < numLines; ++l)
        {
            auto& delay = lines[l].delay;

            if (float* window = delay.straightWrite (count))
            {
                to[l] = window;
                delay.wroteAhead (count);
                anyLeft = anyLeft || delay.hasCopiesAt (window);
            }
            else
            {
                to[l] = feedback[l].data();
                anyLeft = true;
            }
        }

        Hadamard::mixFiniteInto (feedback, static_cast<size_t> (count), to);

        if (! anyLeft)
            return;

        for (size_t l = 0; l < numLines; ++l)
        {
            if (to[l] == feedback[l].data())
                lines[l].delay.writeFinite (feedback[l].data(), count);
            else
                lines[l].delay.renewCopies (to[l], count);
        }
    }
}

} // namespace orvant
