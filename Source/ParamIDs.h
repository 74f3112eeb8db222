#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** Parameter identifiers shared by the processor, the editor and the render tool. */
namespace ParamIDs
{
    const juce::String STYLE { "style" };
    const juce::String DEPTH { "depth" };
    const juce::String HUE { "hue" };
    const juce::String EXPANSE { "expanse" };
    const juce::String MIX { "mix" };
    const juce::String INFERNO_DRIVE { "infernoDrive" };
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

    inline constexpr const char* styleId = "style";
    inline constexpr const char* styleName = "Style";
    inline constexpr std::array<const char*, 3> styleNames { "Canyon", "Cathedral", "Inferno" };
    inline constexpr int defaultStyle = 0;

    // Immerse, Hue and Expanse default to the default style's preset, so a fresh instance holds
    // its declared defaults from construction on and never has to write them where a host sees it.
    inline constexpr std::array<FloatSpec, 5> floats {{
        { "depth",        "Immerse",       0.0f, 1.0f,  0.01f, 1.0f, 0.4f,  "" },
        { "hue",          "Hue",           0.0f, 1.0f,  0.01f, 1.0f, 0.45f, "" },
        { "expanse",      "Expanse",       0.0f, 1.0f,  0.01f, 1.0f, 0.35f, "" },
        { "mix",          "Mix",           0.0f, 1.0f,  0.01f, 1.0f, 1.0f,  "" },
        { "infernoDrive", "Inferno Drive", 1.0f, 10.0f, 0.05f, 0.5f, 7.2f,  "x" },
    }};

    /** Seconds of decay that an Expanse value selects; the text, the engine and the tail agree on it. */
    inline float decaySecondsForExpanse (float expanse) noexcept { return 5.0f + 25.0f * expanse; }
}
