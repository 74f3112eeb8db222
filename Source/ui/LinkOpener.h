#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace orvant
{

/** The one way the plug-in opens a web page: the logo's page and announcement links.
    Only an http or https link with a plain host name (and optional port) is opened; its path,
    query and fragment go on with every character outside the URL grammar percent-encoded, and
    on Linux to xdg-open as a single argument with no shell in between. Anything else is refused.
    Tests replace the launcher so no browser is ever started. Message thread only. */
namespace LinkOpener
{
    /** Receives the link, already checked and encoded. */
    using Launcher = std::function<bool (const juce::String&)>;

    /** The link as it would be handed on, or nothing when it may not be opened. */
    std::optional<juce::String> toOpenableLink (const juce::String& link);

    /** True when the link may be opened: http or https, with a host. */
    bool isOpenable (const juce::String& link);

    /** Opens an openable link through the current launcher; returns whether it was handed on. */
    bool open (const juce::String& link);

    /** Replaces the launcher and returns the previous one (an empty function restores the system's). */
    Launcher setLauncher (Launcher launcher);
}

} // namespace orvant
