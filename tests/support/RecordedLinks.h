#pragma once

#include "ui/LinkOpener.h"

#include <functional>

/** Records the links the plug-in hands to the system instead of starting a browser, for as long
    as it lives. `whenOpened` runs as each link arrives, for tests that check what came before. */
struct RecordedLinks
{
    RecordedLinks()
    {
        previous = orvant::LinkOpener::setLauncher ([this] (const juce::String& link)
        {
            opened.add (link);

            if (whenOpened)
                whenOpened();

            return true;
        });
    }

    ~RecordedLinks() { orvant::LinkOpener::setLauncher (previous); }

    juce::StringArray opened;
    std::function<void()> whenOpened;
    orvant::LinkOpener::Launcher previous;
};
