#include "AnnouncementProtocol.h"

#include "core/Utf8.h"

#include <cstring>
#include <limits>

namespace orvant
{

namespace
{
    // Keeps a value inside its own parameter: an & in it becomes %26 instead of starting the next
    // one.
    juce::String escaped (const juce::String& value) { return juce::URL::addEscapeChars (value, false); }

    Announcement announcementFrom (const juce::var& element)
    {
        const auto field = [&element] (const char* key) { return element.getProperty (key, {}).toString(); };
        // Filled by position, so this sequence has to follow the order of Announcement's members.
        return { field ("id"), field ("type"), field ("title"), field ("message"), field ("link_text"), field ("link_url") };
    }
}

namespace AnnouncementProtocol
{
    juce::String checkUrl (const juce::String& serverBase, const juce::String& fingerprint)
    {
        return serverBase + checkPath
            + "?plugin=" + pluginName
            + "&license_type=" + licenseType
            + "&device_fingerprint=" + escaped (fingerprint);
    }

    juce::String reportUrl (const juce::String& serverBase, const juce::String& announcementId,
                            const juce::String& action, const juce::String& fingerprint)
    {
        return serverBase + reportPath
            + "?announcement_id=" + escaped (announcementId)
            + "&action=" + action
            + "&device_fingerprint=" + escaped (fingerprint)
            + "&license_type=" + licenseType;
    }

    bool staysWithinParserLimits (const juce::String& json)
    {
        int depth = 0, digits = 0;
        bool inExponent = false;
        bool minusWantsDigit = false; // JUCE 8's parser takes whatever follows a minus as its first digit
        juce::juce_wchar quote = 0;   // the quote that opened the string being read, 0 outside one
        bool escaped = false;

        for (auto p = json.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            if (quote != 0)
            {
                // The parser takes strings in single quotes as well as double.
                if (! escaped && c == quote)
                    quote = 0;

                escaped = ! escaped && c == '\\';
                continue;
            }

            if (minusWantsDigit && ! juce::CharacterFunctions::isWhitespace (c))
            {
                if (! juce::CharacterFunctions::isDigit (c))
                    return false;

                minusWantsDigit = false;
            }

            if (juce::CharacterFunctions::isDigit (c))
            {
                if (++digits > (inExponent ? maxExponentDigits : maxNumberDigits))
                    return false;

                continue;
            }

            // Digits after an exponent's sign are still the exponent's; any other character ends a run.
            const bool signOfExponent = inExponent && digits == 0 && (c == '+' || c == '-');
            inExponent = signOfExponent || c == 'e' || c == 'E';
            digits = 0;

            if (c == '-' && ! signOfExponent)
                minusWantsDigit = true;
            else if (c == '"' || c == '\'')
                quote = c;
            else if ((c == '[' || c == '{') && ++depth > maxNestingDepth)
                return false;
            else if (c == ']' || c == '}')
                --depth;
        }

        return true;
    }

    std::optional<std::vector<Announcement>> parseAnnouncementList (const juce::MemoryBlock& body)
    {
        const auto* bytes = static_cast<const char*> (body.getData());
        const auto size = static_cast<int> (juce::jmin (body.getSize(), static_cast<size_t> (std::numeric_limits<int>::max())));

        if (body.isEmpty())
            return std::nullopt;

        // The framework's parser reads on past a zero byte, where the limits check stops; and text
        // that is not well-formed UTF-8 (which JUCE 8's own check can let through) is read
        // differently by the two, so a number the check saw inside a string reaches the parser.
        if (std::memchr (bytes, 0, static_cast<size_t> (size)) != nullptr || ! Utf8::isWellFormed (bytes, size))
            return std::nullopt;

        return parseAnnouncementList (juce::String::fromUTF8 (bytes, size));
    }

    std::optional<std::vector<Announcement>> parseAnnouncementList (const juce::String& body)
    {
        if (! staysWithinParserLimits (body))
            return std::nullopt;

        const auto response = juce::JSON::parse (body);

        // The framework counts arrays as objects too; only a JSON object has named properties.
        if (response.getDynamicObject() == nullptr)
            return std::nullopt;

        // The var returned here is a temporary that shares its array with response, so the pointer
        // holds for as long as response lives.
        const auto* elements = response.getProperty ("announcements", {}).getArray();

        if (elements == nullptr)
            return std::nullopt;

        std::vector<Announcement> list;

        for (const auto& element : *elements)
            if (element.getDynamicObject() != nullptr)
                list.push_back (announcementFrom (element));

        // An empty array gives an empty list, which callers can tell from the nullopt of a
        // rejected body.
        return list;
    }
}

} // namespace orvant
