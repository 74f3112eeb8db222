#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace orvant
{

/** What a user types for a value: the parameter's own text ("13.75 s", "60 %", "Bright") or a
    plain number in the same units, read the way a musician writes it. */
namespace ValueText
{
    /** The parameter value (its own units, clamped into its range) that the text stands for, or
        nothing when the text is not a value of that parameter. */
    std::optional<float> parse (const juce::String& parameterId, const juce::String& text);
}

} // namespace orvant
