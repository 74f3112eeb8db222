#pragma once

#include <juce_core/juce_core.h>

#include "Styles.h"

#include <array>

namespace orvant
{

/** Parameter identifiers shared by the processor, the editor and the render tool, written once:
    the raw forms feed the constant table below, the strings everything else. */
namespace ParamIDs
{
    namespace raw
    {
        inline constexpr const char* style = "style";
        inline constexpr const char* depth = "depth";
        inline constexpr const char* hue = "hue";
        inline constexpr const char* expanse = "expanse";
        inline constexpr const char* mix = "mix";
        inline constexpr const char* infernoDrive = "infernoDrive";
    }

    const juce::String STYLE { raw::style };
    const juce::String DEPTH { raw::depth };
    const juce::String HUE { raw::hue };
    const juce::String EXPANSE { raw::expanse };
    const juce::String MIX { raw::mix };
    const juce::String INFERNO_DRIVE { raw::infernoDrive };
}

/** The host-visible shape of every parameter, in host order.
    The processor builds its layout from this table and the render tool
    validates its command-line values against it, so the two cannot drift. */
namespace ParamSpecs
{
    struct FloatSpec
    {
        const char* id;
        const char* name;
        float minimum, maximum, step, skew, defaultValue;
        const char* unitLabel;
    };

    inline constexpr const char* styleId = ParamIDs::raw::style;
    inline constexpr const char* styleName = "Style";

    // Immerse, Hue and Expanse default to the default style's preset, so a fresh instance holds
    // its declared defaults from construction on and never has to write them where a host sees it.
    inline constexpr const Styles::Style& defaultPreset = Styles::row (Styles::defaultStyle);
    // A table, its columns aligned by hand.
    // clang-format off
    inline constexpr std::array<FloatSpec, 5> floats {{
        { ParamIDs::raw::depth,        "Immerse",       0.0f, 1.0f,  0.01f, 1.0f, defaultPreset.presetDepth,   "" },
        { ParamIDs::raw::hue,          "Hue",           0.0f, 1.0f,  0.01f, 1.0f, defaultPreset.presetHue,     "" },
        { ParamIDs::raw::expanse,      "Expanse",       0.0f, 1.0f,  0.01f, 1.0f, defaultPreset.presetExpanse, "" },
        { ParamIDs::raw::mix,          "Mix",           0.0f, 1.0f,  0.01f, 1.0f, 1.0f,                        "" },
        { ParamIDs::raw::infernoDrive, "Inferno Drive", 1.0f, 10.0f, 0.05f, 0.5f, 7.2f,                        "x" },
    }};
    // clang-format on

    /** Seconds of decay that an Expanse value selects; the text, the engine and the tail agree on it. */
    inline float decaySecondsForExpanse (float expanse) noexcept { return 5.0f + 25.0f * expanse; }
}

} // namespace orvant
