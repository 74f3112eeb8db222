/*
 * Plays a wheel turn, a ctrl-click and key presses on the editor by injecting them into the X
 * server, so they reach the window as a user's input would, and reports what a listener on the
 * parameter heard. The injected events go out on a separate X connection, and the message loop has
 * to run after them before the editor can react. The listener notes each callback as one
 * character, and its record is emptied around each gesture so that a line covers one gesture only.
 */
#include "EditorGestures.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <functional>
#include <vector>

namespace
{
    // Where Hue's track runs in the designed window.
    constexpr int hueTrackX = 140, hueTrackMiddleY = 262, hueTrackUpperY = 240;
    // X reports one upward wheel notch as a press and release of button 4.
    constexpr int wheelUp = 4;
    constexpr int settleMs = 80;

    /** What the host hears of one parameter. */
    class HeardEdits : private juce::AudioProcessorParameter::Listener
    {
    public:
        explicit HeardEdits (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
        ~HeardEdits() override { parameter.removeListener (this); }

        juce::String take() { return std::exchange (events, {}); }

    private:
        void parameterValueChanged (int, float) override { events << "v"; }
        void parameterGestureChanged (int, bool starting) override { events << (starting ? "[" : "]"); }

        juce::AudioProcessorParameter& parameter;
        juce::String events;
    };

    juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (auto* parameter : plugin.getParameters())
            if (parameter->getName (64) == name)
                return parameter;

        return nullptr;
    }

    void settle()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (settleMs);
    }

    class FakeUser
    {
    public:
        FakeUser (Display* d, juce::Point<int> origin) : display (d), windowOrigin (origin) {}

        void moveTo (int x, int y)
        {
            // The server counts coordinates from the screen's corner, so the window's position is
            // added; -1 means the screen the pointer is on. With the window at (100, 50), x 140
            // becomes 240.
            XTestFakeMotionEvent (display, -1, windowOrigin.x + x, windowOrigin.y + y, CurrentTime);
            XFlush (display);
            settle();
        }

        void press (unsigned int button)
        {
            XTestFakeButtonEvent (display, button, True, CurrentTime);
            XTestFakeButtonEvent (display, button, False, CurrentTime);
            // Xlib buffers requests; unflushed, the click could sit in this connection while
            // settle() waits for its effect.
            XFlush (display);
            settle();
        }

        // Does not settle, so a modifier can stay down while press() runs the message loop.
        void hold (KeySym key, bool down)
        {
            XTestFakeKeyEvent (display, XKeysymToKeycode (display, key), down ? True : False, CurrentTime);
            XFlush (display);
        }

        void type (KeySym key)
        {
            hold (key, true);
            hold (key, false);
            settle();
        }

    private:
        Display* display;
        juce::Point<int> windowOrigin;
    };
}

juce::StringArray playGesturesOnHue (juce::AudioPluginInstance& plugin, juce::Component& editor)
{
    auto* hue = parameterNamed (plugin, "Hue");
    auto* display = XOpenDisplay (nullptr);

    if (hue == nullptr || display == nullptr)
    {
        if (display != nullptr)
            XCloseDisplay (display);

        return { "gestures: no Hue parameter or no display" };
    }

    HeardEdits heard (*hue);
    FakeUser user (display, editor.getScreenPosition());
    juce::StringArray lines;

    const std::vector<std::pair<const char*, std::function<void()>>> gestures {
        { "wheel", [&] { user.moveTo (hueTrackX, hueTrackMiddleY); for (int i = 0; i < 3; ++i) user.press (wheelUp); } },
        { "ctrl-click", [&] { user.moveTo (hueTrackX, hueTrackUpperY); user.hold (XK_Control_L, true); user.press (Button1);
                              user.hold (XK_Control_L, false); } },
        { "keys", [&] { user.type (XK_Tab); user.type (XK_Tab); user.type (XK_Up); } },
    };

    for (const auto& [name, gesture] : gestures)
    {
        // Drops whatever was heard between gestures. Nothing here resets the parameter, so each
        // gesture starts from the value the last one left.
        heard.take();
        gesture();
        settle();
        lines.add (juce::String ("gesture ") + name + ": " + heard.take() + " hue " + juce::String (hue->getValue(), 3));
    }

    XCloseDisplay (display);
    return lines;
}
