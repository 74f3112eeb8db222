/*
 * Turns typed text into a parameter value: the parameter id picks a reader, the reader matches
 * words or strips a unit, and one strict number parser reads what is left. Numbers outside the
 * range are held at its ends, while text that is no number, or an id without a reader, gives
 * nothing. Nothing is kept between calls.
 */
#include "ValueText.h"

#include "core/ParamIDs.h"

namespace orvant
{

namespace ValueText
{
    namespace
    {
        // What Hue's words stand for: the middle of the span each names.
        constexpr float darkHue = 0.25f, neutralHue = 0.5f, brightHue = 0.75f;
        constexpr float percent = 100.0f;

        /** A plain decimal number (a comma may stand for the point), nothing else. */
        std::optional<float> number (juce::String text)
        {
            text = text.trim().replaceCharacter (',', '.');

            // getFloatValue would quietly read just the start of malformed text, so such text is
            // refused first. A sign may only lead and one point is allowed: "-3,5" reads as -3.5,
            // but "1,234.5" has become "1.234.5" and is refused.
            if (text.isEmpty() || ! text.containsOnly ("+-0123456789.") || text.lastIndexOfAnyOf ("+-") > 0
                || text.indexOfChar ('.') != text.lastIndexOfChar ('.') || ! text.containsAnyOf ("0123456789"))
                return std::nullopt;

            return text.getFloatValue();
        }

        /** The number before an optional unit (any of `units`, in any case). */
        std::optional<float> numberWithUnit (const juce::String& text, std::initializer_list<const char*> units)
        {
            const auto trimmed = text.trim();

            for (const auto* unit : units)
                if (trimmed.endsWithIgnoreCase (unit))
                    return number (trimmed.dropLastCharacters (static_cast<int> (std::strlen (unit))));

            return number (trimmed);
        }

        std::optional<float> expanse (const juce::String& text)
        {
            // The first matching ending decides, so "seconds" must precede "s"; otherwise "2
            // seconds" would leave "2 second", which is no number.
            const auto seconds = numberWithUnit (text, { "seconds", "second", "sec", "s" });
            if (! seconds)
                return std::nullopt;

            const float shortest = ParamSpecs::decaySecondsForExpanse (0.0f), longest = ParamSpecs::decaySecondsForExpanse (1.0f);
            // Inverts by the two end points, which is exact only if decaySecondsForExpanse is
            // linear between them.
            return (juce::jlimit (shortest, longest, *seconds) - shortest) / (longest - shortest);
        }

        std::optional<float> mix (const juce::String& text)
        {
            const auto share = numberWithUnit (text, { "%" });
            return share ? std::optional<float> (juce::jlimit (0.0f, 1.0f, *share / percent)) : std::nullopt;
        }

        std::optional<float> hue (const juce::String& text)
        {
            const auto word = text.trim();

            if (word.equalsIgnoreCase ("dark")) return darkHue;
            if (word.equalsIgnoreCase ("neutral")) return neutralHue;
            if (word.equalsIgnoreCase ("bright")) return brightHue;

            // Comes before the plain number because "0.5%" means 0.005 where "0.5" means 0.5.
            if (word.endsWith ("%"))
                return mix (word);

            // A plain number reads as the 0 to 1 the slider shows, or as a percentage above 1.
            const auto value = number (word);
            if (! value)
                return std::nullopt;

            // 75 gives 0.75 and 1 stays 1, but 1.5 counts as a percentage and gives 0.015.
            return juce::jlimit (0.0f, 1.0f, *value > 1.0f ? *value / percent : *value);
        }
    }

    std::optional<float> parse (const juce::String& parameterId, const juce::String& text)
    {
        if (parameterId == ParamIDs::EXPANSE) return expanse (text);
        if (parameterId == ParamIDs::MIX) return mix (text);
        if (parameterId == ParamIDs::HUE) return hue (text);
        return std::nullopt;
    }
}

} // namespace orvant
