/*
 * Writes a float buffer to a stream as a RIFF/WAVE file in one forward pass, working out the chunk
 * sizes from the buffer first so that the header needs no patching afterwards.
 */
#include "FloatWav.h"

#include <limits>

namespace
{
    constexpr juce::uint16 ieeeFloatFormat = 3;
    constexpr juce::uint16 bitsPerSample = 32;
    constexpr juce::uint32 fmtChunkBytes = 18; // the basic fields and an empty extension
    constexpr juce::uint32 factChunkBytes = 4;
    constexpr juce::uint32 chunkHeaderBytes = 8;

    bool writeTag (juce::OutputStream& stream, const char* tag) { return stream.write (tag, 4); }
}

bool FloatWav::write (juce::OutputStream& stream, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    const auto channels = static_cast<juce::uint32> (audio.getNumChannels());
    const auto frames = static_cast<juce::uint64> (audio.getNumSamples());
    const juce::uint32 blockAlign = channels * (bitsPerSample / 8);
    const juce::uint64 dataBytes = frames * blockAlign;
    // Counts what follows the RIFF size field: 50 bytes of headers plus the data. One second of
    // stereo at 48000 Hz has 48000 * 8 = 384000 data bytes, so this gives 384050.
    const juce::uint64 riffBytes = 4 + (chunkHeaderBytes + fmtChunkBytes) + (chunkHeaderBytes + factChunkBytes)
        + (chunkHeaderBytes + dataBytes);

    // Checked before the first byte goes out. The sizes are computed in 64 bits so that this
    // comparison sees the true value, and passing it means that the casts of sizes and frame count
    // to 32 bits below lose nothing.
    if (channels == 0 || sampleRate < 1.0 || riffBytes > std::numeric_limits<juce::uint32>::max())
        return false;

    const auto rate = static_cast<juce::uint32> (juce::roundToInt (sampleRate));

    // The chain stops at the first failed write, and ok then keeps the sample loops from starting.
    bool ok = writeTag (stream, "RIFF") && stream.writeInt (static_cast<int> (riffBytes)) && writeTag (stream, "WAVE")
        && writeTag (stream, "fmt ") && stream.writeInt (static_cast<int> (fmtChunkBytes))
        && stream.writeShort (static_cast<short> (ieeeFloatFormat))
        && stream.writeShort (static_cast<short> (channels))
        && stream.writeInt (static_cast<int> (rate))
        && stream.writeInt (static_cast<int> (rate * blockAlign))
        && stream.writeShort (static_cast<short> (blockAlign))
        && stream.writeShort (static_cast<short> (bitsPerSample))
        && stream.writeShort (0)
        && writeTag (stream, "fact") && stream.writeInt (static_cast<int> (factChunkBytes))
        && stream.writeInt (static_cast<int> (frames))
        && writeTag (stream, "data") && stream.writeInt (static_cast<int> (dataBytes));

    for (int i = 0; ok && i < audio.getNumSamples(); ++i)
        for (int ch = 0; ok && ch < audio.getNumChannels(); ++ch)
            ok = stream.writeFloat (audio.getSample (ch, i));

    return ok;
}
