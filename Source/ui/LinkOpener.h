#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The one way the plug-in opens a web page: the logo's page and announcement links.
    Only an http or https URL with a host is opened, handed to the system as a single argument
    with no shell in between; anything else is refused. Tests replace the launcher so no
    browser is ever started. Message thread only. */
namespace LinkOpener
{
    using Launcher = std::function<bool (const juce::URL&)>;

    /** True when the link may be opened: http or https, with a host. */
    bool isOpenable (const juce::String& link);

    /** Opens an openable link through the current launcher; returns whether it was handed on. */
    bool open (const juce::String& link);

    /** Replaces the launcher and returns the previous one (an empty function restores the system's). */
    Launcher setLauncher (Launcher launcher);
}
