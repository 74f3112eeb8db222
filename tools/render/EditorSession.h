#pragma once

#include "HostedPlugin.h"

#include <optional>
#include <vector>

/** What one run of the hosted plug-in's editor showed. */
struct EditorSessionReport
{
    int width = 0, height = 0;               // the editor's size as the host sees it, once scaled
    int blocksRendered = 0;                  // audio blocks the host's audio thread ran meanwhile
    std::vector<size_t> heapAfterClose;      // bytes in use after each close, for leak checks
    juce::StringArray gestures;              // what the host heard of each gesture played, if asked
    double longestMessageThreadWaitMs = 0.0; // the longest the host's message thread went without
                                             // handling a message, from before each window was
                                             // created until after it was gone
};

/** Opens the hosted plug-in's editor in a desktop window as a DAW does, keeps it open for
    `seconds` with the message loop and an audio thread running, and closes it; `cycles` times.
    The host gives each window `scale` (its desktop's scale) as it opens; with playGestures, a
    user's gestures are played on the first window once it has settled.
    Needs a display (run under xvfb-run where there is none). Throws nothing; on failure
    returns nothing and fills errorMessage. */
std::optional<EditorSessionReport> runEditorSessions (HostedPlugin& hosted, double sampleRate, int blockSize,
                                                      double seconds, int cycles, float scale, bool playGestures,
                                                      juce::String& errorMessage);
