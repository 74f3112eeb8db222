#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace orvant
{

/** The window's controls take the keyboard only once the user asks for it with Tab: until then the
    host keeps it (its space bar goes on starting playback). Tab then moves between the controls in
    their order; Escape, or any press of the mouse in the window, hands the keyboard back. */
class KeyboardMode : private juce::MouseListener,
                     private juce::KeyListener
{
public:
    /** The controls in the order Tab visits them; all inside window. */
    KeyboardMode (juce::Component& window, std::vector<juce::Component*> controlsInOrder);
    ~KeyboardMode() override;

    /** Keys reach the window's outermost component when no control has the keyboard: the window
        calls this whenever it is placed in a new parent. */
    void listenToKeysOf (juce::Component& outermost);

    bool isActive() const noexcept { return active; }
    void enter();
    void leave();

private:
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    void mouseDown (const juce::MouseEvent&) override;
    void stopListeningToKeys();

    juce::Component& window;
    std::vector<juce::Component*> controls;
    juce::Component::SafePointer<juce::Component> keySource;
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE (KeyboardMode)
};

} // namespace orvant
