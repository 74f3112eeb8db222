#pragma once

#include <array>

namespace orvant
{

/** The three styles, one row each: the name hosts and the window show, what the chain does with
    the style, the preset the processor writes when the style changes, and the Hue and Expanse the
    window sets when a user picks it. The processor, the window and the tests all read this table. */
namespace Styles
{
    struct Style
    {
        const char* name;
        float damping, stereoWidth, outputGain;
        float presetDepth, presetHue, presetExpanse;
        float pickedHue, pickedExpanse;
    };

    inline constexpr int canyon = 0;
    inline constexpr int cathedral = 1;
    inline constexpr int inferno = 2;
    inline constexpr int count = 3;
    inline constexpr int defaultStyle = canyon;

    // A table, its columns aligned by hand.
    // clang-format off
    inline constexpr std::array<Style, count> table {{
        //  name         damping  width  gain     depth  hue    expanse  picked hue, expanse
        { "Canyon",    0.095f,  1.3f,  1.4f,    0.4f,  0.45f, 0.35f,   0.5f,  0.24f },
        { "Cathedral", 0.095f,  0.9f,  1.6f,    0.25f, 0.52f, 0.4f,    0.52f, 0.4f  },
        { "Inferno",   0.08f,   1.0f,  0.794f,  0.0f,  0.4f,  0.35f,   0.4f,  0.08f },
    }};
    // clang-format on

    /** The row for a style index the caller has already checked. */
    constexpr const Style& row (int style) noexcept { return table[static_cast<size_t> (style)]; }

    constexpr bool isValid (int style) noexcept { return style >= 0 && style < count; }
}

} // namespace orvant
