/*
 * Vets a web link, rebuilds it in encoded form and hands it to a launcher. isOpenable and open
 * both go through toOpenableLink, so they accept the same links, and what reaches the launcher is
 * the rebuilt string rather than the caller's. The launcher is one shared function object; while
 * it is empty, open falls back to the system's browser.
 */
#include "LinkOpener.h"

namespace orvant
{

namespace
{
    constexpr const char* hostCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-";
    constexpr const char* urlCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                          "-._~:/?#[]@!$&'()*+,;=";

    /** The system's browser. On Linux JUCE's own launch pastes the link into a shell command,
        so the link goes to xdg-open as one argument instead. */
    bool launchInSystemBrowser (const juce::String& link)
    {
#if JUCE_LINUX || JUCE_BSD
        juce::ChildProcess process;
        // The 0 asks for no output pipes. The result tells whether the process started, not
        // whether a page opened; destroying the ChildProcess leaves the child running.
        return process.start (juce::StringArray { "xdg-open", link }, 0);
#else
        return juce::URL (link).launchInDefaultBrowser();
#endif
    }

    LinkOpener::Launcher& currentLauncher()
    {
        static LinkOpener::Launcher launcher;
        return launcher;
    }

    bool isHexDigit (char c) { return juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (c)) >= 0; }

    /** Every byte outside the URL grammar as %XX; an existing %XX escape stays as it is. */
    juce::String percentEncodedOutsideGrammar (const juce::String& text)
    {
        // Works byte by byte on the UTF-8 form, so é (bytes C3 A9) comes out as %C3%A9.
        const std::string bytes (text.toRawUTF8());
        const juce::String allowed (urlCharacters);
        juce::String encoded;

        for (size_t i = 0; i < bytes.size(); ++i)
        {
            const char c = bytes[i];
            // A percent sign counts as an escape only with two hex digits after it: %2F passes
            // through, while the one ending 100% becomes %25. The index check keeps both
            // look-aheads inside the string.
            const bool isEscape = c == '%' && i + 2 < bytes.size() && isHexDigit (bytes[i + 1]) && isHexDigit (bytes[i + 2]);

            if (isEscape || (c != '%' && static_cast<unsigned char> (c) < 0x80 && allowed.containsChar (static_cast<juce::juce_wchar> (c))))
                encoded << juce::String::charToString (static_cast<juce::juce_wchar> (c));
            else
                encoded << "%" << juce::String::toHexString (static_cast<unsigned char> (c)).paddedLeft ('0', 2).toUpperCase();
        }

        return encoded;
    }

    /** host[:port] with a plain host name or IPv4 address and a numeric port. */
    bool isPlainAuthority (const juce::String& authority)
    {
        const auto host = authority.upToFirstOccurrenceOf (":", false, false);
        const auto port = authority.fromFirstOccurrenceOf (":", false, false);
        const bool hasPort = authority.containsChar (':');

        return host.isNotEmpty() && host.containsOnly (hostCharacters)
            && (! hasPort || (port.isNotEmpty() && port.containsOnly ("0123456789")));
    }
}

namespace LinkOpener
{
    std::optional<juce::String> toOpenableLink (const juce::String& link)
    {
        const auto scheme = link.upToFirstOccurrenceOf ("://", false, false).toLowerCase();

        // Without a separator upToFirstOccurrenceOf returns the whole text, so a bare "http" would
        // pass the scheme test alone.
        if ((scheme != "http" && scheme != "https") || ! link.contains ("://"))
            return std::nullopt;

        const auto afterScheme = link.fromFirstOccurrenceOf ("://", false, false);
        const int authorityEnd = afterScheme.indexOfAnyOf ("/?#");
        const auto authority = authorityEnd < 0 ? afterScheme : afterScheme.substring (0, authorityEnd);
        const auto rest = authorityEnd < 0 ? juce::String() : afterScheme.substring (authorityEnd);

        if (! isPlainAuthority (authority))
            return std::nullopt;

        return scheme + "://" + authority + percentEncodedOutsideGrammar (rest);
    }

    bool isOpenable (const juce::String& link)
    {
        return toOpenableLink (link).has_value();
    }

    bool open (const juce::String& link)
    {
        const auto openable = toOpenableLink (link);

        if (! openable)
            return false;

        const auto& launcher = currentLauncher();
        return launcher ? launcher (*openable) : launchInSystemBrowser (*openable);
    }

    Launcher setLauncher (Launcher launcher)
    {
        return std::exchange (currentLauncher(), std::move (launcher));
    }
}

} // namespace orvant
