#pragma once

namespace orvant
{

/** a == b, for the places that mean it: a silent sample is exactly zero, a setting unchanged is
    bit for bit the one applied last. The comparison the compiler warns of, made once, here. */
template <typename Type>
constexpr bool exactlyEqual (Type a, Type b) noexcept
{
#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfloat-equal"
#endif
    return a == b;
#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic pop
#endif
}

} // namespace orvant
