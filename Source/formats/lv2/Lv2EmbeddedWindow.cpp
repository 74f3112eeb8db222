#include "Lv2EmbeddedWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <optional>

namespace orvant
{

namespace
{
    /** An X error on this connection (a host window gone meanwhile) is this connection's alone:
        the process's handler is the host toolkit's, which may end the host over it. Calls come on
        the host's user-interface thread, where its toolkit would make its own. */
    class ErrorTrap
    {
    public:
        explicit ErrorTrap (Display* d) : display (d), previous (XSetErrorHandler (ignore)) {}
        ~ErrorTrap()
        {
            XSync (display, False);
            XSetErrorHandler (previous);
        }

        ErrorTrap (const ErrorTrap&) = delete;
        ErrorTrap& operator= (const ErrorTrap&) = delete;

    private:
        static int ignore (Display*, XErrorEvent*) { return 0; }

        Display* display;
        XErrorHandler previous;
    };
}

struct Lv2EmbeddedWindow::Connection
{
    Display* display = nullptr;
    Window window = 0, host = 0;

    // A toolkit may keep every window inside its own under its management (GTK 3.24.49's plugs
    // do, on Debian 13): a resize asked for goes to it, which sizes the window in its own units
    // and lays out again. The same space is asked to be filled these few times only, until the
    // window fills it again.
    static constexpr int fillRequests = 3;
    unsigned int askedWidth = 0, askedHeight = 0;
    int fillRequestsLeft = 0;

    struct Geometry
    {
        int x = 0, y = 0;
        unsigned int width = 0, height = 0;
        bool operator!= (const Geometry& other) const
        {
            return x != other.x || y != other.y || width != other.width || height != other.height;
        }
    };

    std::optional<Geometry> geometryOf (Window w) const
    {
        Window root = 0;
        Geometry g;
        unsigned int border = 0, depth = 0;

        if (XGetGeometry (display, w, &root, &g.x, &g.y, &g.width, &g.height, &border, &depth) == 0)
            return std::nullopt;

        return g;
    }

    /** The host's top-level window: the nearest window above ours that the window manager
        manages (it carries WM_STATE). */
    Window hostTopLevel() const
    {
        const auto wmState = XInternAtom (display, "WM_STATE", True);

        if (wmState == None)
            return 0;

        for (auto w = window; w != 0;)
        {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;

            if (XQueryTree (display, w, &root, &parent, &children, &count) == 0)
                return 0;

            if (children != nullptr)
                XFree (children);

            if (parent == root || parent == 0)
                return 0;

            w = parent;
            int properties = 0;
            auto* atoms = XListProperties (display, w, &properties);
            const bool managed = atoms != nullptr && std::find (atoms, atoms + properties, wmState) != atoms + properties;

            if (atoms != nullptr)
                XFree (atoms);

            if (managed)
                return w;
        }

        return 0;
    }
};

Lv2EmbeddedWindow::Lv2EmbeddedWindow (unsigned long window, unsigned long hostWindow)
    : connection (std::make_unique<Connection>())
{
    connection->display = XOpenDisplay (nullptr);
    connection->window = static_cast<Window> (window);
    connection->host = static_cast<Window> (hostWindow);
}

Lv2EmbeddedWindow::~Lv2EmbeddedWindow()
{
    if (connection->display != nullptr)
        XCloseDisplay (connection->display);
}

void Lv2EmbeddedWindow::resize (juce::Rectangle<int> physicalBounds)
{
    if (connection->display == nullptr || physicalBounds.isEmpty())
        return;

    const ErrorTrap trap (connection->display);
    XMoveResizeWindow (connection->display, connection->window, physicalBounds.getX(), physicalBounds.getY(),
                       static_cast<unsigned int> (physicalBounds.getWidth()), static_cast<unsigned int> (physicalBounds.getHeight()));
}

void Lv2EmbeddedWindow::setWantedSize (int width, int height)
{
    if (connection->display == nullptr)
        return;

    // A base size (the one wanted) and no limit: suil keeps the last limits it read and would hold
    // the window within them, and a minimum would keep a GTK 2 host from ever making it smaller.
    constexpr int noLimit = 32767;
    XSizeHints hints {};
    hints.flags = PBaseSize | PMaxSize;
    hints.base_width = width;
    hints.base_height = height;
    hints.max_width = hints.max_height = noLimit;
    const ErrorTrap trap (connection->display);
    XSetWMNormalHints (connection->display, connection->window, &hints);
}

bool Lv2EmbeddedWindow::fillHostWindow()
{
    if (connection->display == nullptr)
        return false;

    std::optional<Connection::Geometry> host, ours;

    {
        const ErrorTrap trap (connection->display);
        host = connection->geometryOf (connection->host);
        ours = connection->geometryOf (connection->window);
    }

    if (! host || ! ours || host->width == 0 || host->height == 0)
        return false;

    const Connection::Geometry filling { 0, 0, host->width, host->height };

    if (! (*ours != filling))
    {
        connection->fillRequestsLeft = Connection::fillRequests;
        return false;
    }

    if (host->width != connection->askedWidth || host->height != connection->askedHeight)
    {
        connection->askedWidth = host->width;
        connection->askedHeight = host->height;
        connection->fillRequestsLeft = Connection::fillRequests;
    }

    if (connection->fillRequestsLeft == 0)
        return false;

    --connection->fillRequestsLeft;
    resize ({ 0, 0, static_cast<int> (host->width), static_cast<int> (host->height) });
    return true;
}

} // namespace orvant

namespace orvant
{

bool Lv2EmbeddedWindow::shrinkHostTowards (juce::Point<int> wanted)
{
    if (connection->display == nullptr)
        return false;

    const ErrorTrap trap (connection->display);
    const auto space = connection->geometryOf (connection->host);
    const auto topLevel = connection->hostTopLevel();
    const auto host = topLevel != 0 ? connection->geometryOf (topLevel) : std::nullopt;

    if (! space || ! host)
        return false;

    const auto spare = [] (unsigned int has, int wants) { return juce::jmax (0, static_cast<int> (has) - wants); };
    const int spareWidth = spare (space->width, wanted.x), spareHeight = spare (space->height, wanted.y);

    if (spareWidth == 0 && spareHeight == 0)
        return false;

    XResizeWindow (connection->display, topLevel,
                   static_cast<unsigned int> (juce::jmax (1, static_cast<int> (host->width) - spareWidth)),
                   static_cast<unsigned int> (juce::jmax (1, static_cast<int> (host->height) - spareHeight)));
    return true;
}

} // namespace orvant
