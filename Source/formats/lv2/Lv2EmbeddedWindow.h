#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace orvant
{

/** The plug-in window's X window inside the host's, seen from a connection to the X server of its
    own. Hosts on suil size an embedded window in their toolkit's units, which at a desktop scale
    of two are half the pixels their own window gives it (jalv.gtk3), and read the size the window
    wants from its size hints; JUCE rewrites those hints whenever it moves a window, so it is never
    asked to move this one: this connection fills the host's space with it, and JUCE follows. */
class Lv2EmbeddedWindow
{
public:
    Lv2EmbeddedWindow (unsigned long window, unsigned long hostWindow);
    ~Lv2EmbeddedWindow();

    /** Resizes the window at once, before the host reads its size. */
    void resize (juce::Rectangle<int> physicalBounds);

    /** The size the window wants, in the host's units, as size hints (base and minimum). */
    void setWantedSize (int width, int height);

    /** Makes the window fill the host's window where it does not; true when it asked. A space
        the window still does not fill after a few requests is left to the host's toolkit, which
        then holds the window (the editor fits the faceplate into whatever size it is given). */
    bool fillHostWindow();

    /** Where the host's window stayed larger than the window now wants (physical pixels), asks
        for the host's own top-level window to shrink by the difference, as a user would drag it:
        a resizable window (Ardour's) grows for a larger plug-in window but never shrinks back on
        its own. Its toolkit keeps it as large as its own parts need. True when the host's window
        was still larger and was asked. */
    bool shrinkHostTowards (juce::Point<int> wanted);

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};

} // namespace orvant
