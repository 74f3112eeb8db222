#pragma once

// The loader runs a clone's chooser while it relocates, before a sanitizer's runtime is up, and
// the sanitizer's instrumentation of the chooser then crashes the program: sanitizer builds
// get the baseline alone.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define ORVANT_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define ORVANT_SANITIZED_BUILD 1
#endif
#endif

/** Set to 1, the build has only the plain forms of every kernel, as a processor with no SIMD the
    code knows of would run them: CI builds it to hold those forms to the reference too. */
#ifndef ORVANT_PLAIN_KERNELS
#define ORVANT_PLAIN_KERNELS 0
#endif

/** Four-wide SSE forms, written with intrinsics: every x86-64 processor runs them. */
#if ! ORVANT_PLAIN_KERNELS && (defined(__GNUC__) || defined(__clang__)) && (defined(__SSE2__) || defined(__amd64__))
#define ORVANT_SSE_KERNELS 1
#else
#define ORVANT_SSE_KERNELS 0
#endif

/** Marks a function whose loops run over many samples at once: on x86-64 ELF builds with GCC or
    Clang it is compiled twice, for the portable baseline and for AVX2, and the loader picks the
    version the processor runs. Both do the same operations in the same order (no contraction
    into fused multiply-adds), so they give the same samples. */
#ifndef ORVANT_WIDE_VECTORS // defined empty, it builds the baseline alone
#if ! ORVANT_PLAIN_KERNELS && (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__) && defined(__ELF__) && ! defined(ORVANT_SANITIZED_BUILD)
#define ORVANT_WIDE_VECTORS __attribute__ ((target_clones ("avx2", "default")))
#else
#define ORVANT_WIDE_VECTORS
#endif
#endif

/** Where a hand-written AVX2 form of a kernel exists beside its four-wide form, chosen at run
    time by whether the processor has AVX2. */
#if ! ORVANT_PLAIN_KERNELS && (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define ORVANT_AVX2_KERNELS 1
#define ORVANT_AVX2_TARGET __attribute__ ((target ("avx2")))
#else
#define ORVANT_AVX2_KERNELS 0
#endif

/** Eight samples as one value, in GCC and Clang: the compiler gives it the widest registers of the
    function it is inlined into (AVX2's, or two of the baseline's), with no checks for overlap or
    alignment. Only ever a local: passed to or from a function it would depend on the build's ABI. */
#if ! ORVANT_PLAIN_KERNELS && (defined(__GNUC__) || defined(__clang__))
#define ORVANT_EIGHT_SAMPLE_VECTORS 1
typedef float EightSamples __attribute__ ((vector_size (32)));
typedef int EightSampleBits __attribute__ ((vector_size (32))); // their bits, and comparisons' results
#else
#define ORVANT_EIGHT_SAMPLE_VECTORS 0
#endif

#if ORVANT_EIGHT_SAMPLE_VECTORS
#include <array>
#include <cstddef>

namespace orvant
{

/** The lanes of eight steps, lane by lane: lanes[l][k] = rows[k][l]. Always inlined, so that it is
    built for the wide or the baseline form of the kernel it serves. */
inline __attribute__ ((always_inline)) void transposeEight (const std::array<EightSamples, 8>& rows, std::array<EightSamples, 8>& lanes) noexcept
{
    std::array<EightSamples, 8> pairs, quads;

    for (std::size_t k = 0; k < 8; k += 2)
    {
        pairs[k] = __builtin_shufflevector (rows[k], rows[k + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        pairs[k + 1] = __builtin_shufflevector (rows[k], rows[k + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }

    for (std::size_t k = 0; k < 8; k += 4)
    {
        for (std::size_t h = 0; h < 2; ++h)
        {
            quads[k + 2 * h] = __builtin_shufflevector (pairs[k + h], pairs[k + h + 2], 0, 1, 8, 9, 4, 5, 12, 13);
            quads[k + 2 * h + 1] = __builtin_shufflevector (pairs[k + h], pairs[k + h + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        }
    }

    for (std::size_t l = 0; l < 4; ++l)
    {
        lanes[l] = __builtin_shufflevector (quads[l], quads[l + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        lanes[l + 4] = __builtin_shufflevector (quads[l], quads[l + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

} // namespace orvant
#endif

/** Before a short loop of a fixed count over EightSamples: unrolled, its values stay in registers. */
#if defined(__clang__)
#define ORVANT_UNROLLED _Pragma ("clang loop unroll(full)")
#elif defined(__GNUC__)
#define ORVANT_UNROLLED _Pragma ("GCC unroll 16")
#else
#define ORVANT_UNROLLED
#endif
