// The feedback matrix's AVX2 form: processFourWide's arithmetic, eight samples at a time.
#include "FeedbackMatrix.h"
#include "dsp/vectors/WideVectors.h"

#if ORVANT_AVX2_KERNELS
#include <immintrin.h>

#include <limits>

namespace orvant
{

namespace reverb
{
    // Screens the gained lines into a local array first, then builds the outputs four rows at a
    // time from it, so a block's line outputs have all been read before any of its results are
    // stored.
    ORVANT_AVX2_TARGET void FeedbackMatrix::processAvx2 (const ChunkLanes& lines, const ChunkLanes& diffusedInput, int count,
                                                         const LinePointers& out) const noexcept
    {
        constexpr size_t width = 8;
        static_assert (samplesPerBlock % width == 0);
        const __m256 largest = _mm256_set1_ps (std::numeric_limits<float>::max());
        const __m256 magnitudeBits = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
        const __m256 lowest = _mm256_set1_ps (-limit), highest = _mm256_set1_ps (limit);

        for (size_t start = 0; start < wholeBlocksEnd (count); start += width)
        {
            // Sixteen gained lines and four running sums are more than AVX2's sixteen vector
            // registers hold, so the lines wait in memory; the alignment is what the aligned store
            // and loads need.
            alignas (32) std::array<std::array<float, width>, numLines> gained;

            for (size_t l = 0; l < numLines; ++l)
            {
                const __m256 g = _mm256_mul_ps (_mm256_loadu_ps (&lines[l][start]), _mm256_set1_ps (gains[l]));
                // Clearing the sign bit gives the magnitude. The ordered comparison with the
                // largest float is false for infinity and NaN alike, so its mask turns both into
                // zero and leaves finite values as they were.
                _mm256_store_ps (gained[l].data(), _mm256_and_ps (g, _mm256_cmp_ps (_mm256_and_ps (g, magnitudeBits), largest, _CMP_LE_OQ)));
            }

            for (size_t k = 0; k < numLines; k += rowsAtOnce)
            {
                __m256 sums[rowsAtOnce] = { _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps() };

#pragma GCC unroll 16
                for (size_t l = 0; l < numLines; ++l)
                {
                    const __m256 g = _mm256_load_ps (gained[l].data());

                    // The aligned load relies on each splat entry being exactly 32 bytes in an
                    // array aligned to 32.
                    for (size_t r = 0; r < rowsAtOnce; ++r)
                        sums[r] = _mm256_add_ps (sums[r], _mm256_mul_ps (_mm256_load_ps (splat[k + r][l].data()), g));
                }

                for (size_t r = 0; r < rowsAtOnce; ++r)
                {
                    const __m256 limited = _mm256_min_ps (highest, _mm256_max_ps (lowest, sums[r]));
                    const __m256 withInput = _mm256_add_ps (limited, _mm256_mul_ps (_mm256_set1_ps (inputScale), _mm256_loadu_ps (&diffusedInput[k + r][start])));
                    // The unaligned store lets a line's pointer start at any sample.
                    _mm256_storeu_ps (out[k + r] + start, _mm256_mul_ps (withInput, _mm256_set1_ps (polarities[k + r])));
                }
            }
        }
    }
}

} // namespace orvant
#endif
