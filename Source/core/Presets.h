#pragma once

#include "Styles.h"

#include <array>

namespace orvant
{

/** The factory presets, in the order hosts list them. Hosts store a preset's number in their
    projects (a VST3 host the program's index, an LV2 host the preset's URI, made from it), so the
    order is fixed: a new preset is only ever added at the end. Values are in the parameters' own
    units, each on its parameter's step. */
namespace Presets
{
    struct Preset
    {
        const char* name;
        int style;
        float depth, hue, expanse, mix, infernoDrive;
    };

    // A table, its columns aligned by hand.
    // clang-format off
    inline constexpr std::array<Preset, 13> factory {{
        // A fresh instance: the declared defaults.
        { "Default",                         Styles::canyon,    0.40f, 0.45f, 0.35f, 1.00f, 7.20f },

        { "Canyon: Narrow Gorge",            Styles::canyon,    0.20f, 0.25f, 0.05f, 0.35f, 7.20f },
        { "Canyon: Sunlit Walls",            Styles::canyon,    0.55f, 0.75f, 0.40f, 0.40f, 7.20f },
        { "Canyon: Desert Night",            Styles::canyon,    0.70f, 0.30f, 0.80f, 0.50f, 7.20f },
        { "Canyon: Far Echo Send",           Styles::canyon,    0.60f, 0.45f, 0.30f, 1.00f, 7.20f },

        { "Cathedral: Candlelit Chapel",     Styles::cathedral, 0.30f, 0.30f, 0.15f, 0.30f, 7.20f },
        { "Cathedral: Stone Nave",           Styles::cathedral, 0.50f, 0.50f, 0.60f, 0.40f, 7.20f },
        { "Cathedral: Choir Loft Shimmer",   Styles::cathedral, 0.80f, 0.80f, 0.90f, 0.55f, 7.20f },
        { "Cathedral: Halo Send",            Styles::cathedral, 0.50f, 0.60f, 0.45f, 1.00f, 7.20f },

        { "Inferno: Ember Room",             Styles::inferno,   0.25f, 0.40f, 0.10f, 0.30f, 3.00f },
        { "Inferno: Scorched Plate",         Styles::inferno,   0.45f, 0.80f, 0.35f, 0.45f, 9.00f },
        { "Inferno: Molten Wash",            Styles::inferno,   0.75f, 0.60f, 0.85f, 0.50f, 6.00f },
        { "Inferno: Smoulder Send",          Styles::inferno,   0.50f, 0.35f, 0.40f, 1.00f, 4.50f },
    }};
    // clang-format on

    inline constexpr int count = static_cast<int> (factory.size());
    inline constexpr bool isValid (int index) noexcept { return index >= 0 && index < count; }
}

} // namespace orvant
