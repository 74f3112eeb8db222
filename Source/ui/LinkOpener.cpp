#include "LinkOpener.h"

namespace
{
    /** The system's browser. On Linux JUCE's own launch pastes the link into a shell command,
        so the link goes to xdg-open as one argument instead. */
    bool launchInSystemBrowser (const juce::URL& url)
    {
       #if JUCE_LINUX || JUCE_BSD
        juce::ChildProcess process;
        return process.start (juce::StringArray { "xdg-open", url.toString (true) }, 0);
       #else
        return url.launchInDefaultBrowser();
       #endif
    }

    LinkOpener::Launcher& currentLauncher()
    {
        static LinkOpener::Launcher launcher;
        return launcher;
    }
}

namespace LinkOpener
{
    bool isOpenable (const juce::String& link)
    {
        const juce::URL url (link);
        const auto scheme = url.getScheme();
        return (scheme == "http" || scheme == "https") && url.getDomain().isNotEmpty()
               && link.startsWithIgnoreCase (scheme + "://");
    }

    bool open (const juce::String& link)
    {
        if (! isOpenable (link))
            return false;

        const juce::URL url (link);
        const auto& launcher = currentLauncher();
        return launcher ? launcher (url) : launchInSystemBrowser (url);
    }

    Launcher setLauncher (Launcher launcher)
    {
        return std::exchange (currentLauncher(), std::move (launcher));
    }
}
