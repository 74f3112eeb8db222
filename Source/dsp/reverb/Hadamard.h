#pragma once

#include "Lanes.h"
#include "dsp/vectors/WideVectors.h"

namespace orvant
{

/** The orthonormal sixteen-point Hadamard mix, H4 ⊗ H4 scaled by 1/4: its own inverse, spreading
    every line into every other with no gain. Each output is summed in the same order in every form. */
namespace reverb::Hadamard
{
    /** One sample of the sixteen lines, in place. */
    void mix (Vector& x) noexcept;
    /** count samples of every line, in place. */
    void mix (ChunkLanes& x, int count) noexcept;
    /** The mix of count samples of in from from on, sample k into out[line][k]; out may be in. */
    void mixInto (const ChunkLanes& in, size_t from, size_t count, const LinePointers& out) noexcept;
    /** As that from the first sample, NaN and infinity given as zero. */
    void mixFiniteInto (const ChunkLanes& in, size_t count, const LinePointers& out) noexcept;
}

} // namespace orvant
