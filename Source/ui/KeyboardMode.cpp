/*
 * Keeps the controls out of keyboard focus until Tab asks for it, then focuses the first and
 * leaves further moves to the framework. A key listener on one outer component feeds keyPressed
 * and a mouse listener on the window feeds mouseDown; both end in enter or leave, which flip the
 * shared active flag.
 */
#include "KeyboardMode.h"

namespace orvant
{

KeyboardMode::KeyboardMode (juce::Component& windowToServe, std::vector<juce::Component*> controlsInOrder)
    : window (windowToServe), controls (std::move (controlsInOrder))
{
    window.setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);

    for (size_t i = 0; i < controls.size(); ++i)
    {
        // Numbering starts at 1 because JUCE reads an order of 0 as no order set.
        controls[i]->setExplicitFocusOrder (static_cast<int> (i) + 1);
        controls[i]->setMouseClickGrabsKeyboardFocus (false);
    }

    // With true, presses on nested children arrive here as well as those on the window itself.
    window.addMouseListener (this, true);
}

KeyboardMode::~KeyboardMode()
{
    stopListeningToKeys();
    window.removeMouseListener (this);
}

void KeyboardMode::listenToKeysOf (juce::Component& outermost)
{
    if (keySource.getComponent() == &outermost)
        return;

    stopListeningToKeys();
    keySource = &outermost;
    outermost.addKeyListener (this);
}

void KeyboardMode::stopListeningToKeys()
{
    // The pointer reads null once the source has been deleted, so there is nothing left to
    // unregister from.
    if (auto* source = keySource.getComponent())
        source->removeKeyListener (this);

    keySource = nullptr;
}

void KeyboardMode::enter()
{
    active = true;

    for (auto* control : controls)
        control->setWantsKeyboardFocus (true);

    if (! controls.empty())
        controls.front()->grabKeyboardFocus();
}

void KeyboardMode::leave()
{
    if (! active)
        return;

    active = false;

    for (auto* control : controls)
    {
        // Read before focus is withdrawn; true also counts focus held by a child of the control.
        const bool hadFocus = control->hasKeyboardFocus (true);
        control->setWantsKeyboardFocus (false);

        if (hadFocus)
            control->giveAwayKeyboardFocus();
    }
}

bool KeyboardMode::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (! active && key.isKeyCode (juce::KeyPress::tabKey))
    {
        enter();
        return true;
    }

    if (active && key.isKeyCode (juce::KeyPress::escapeKey))
    {
        leave();
        return true;
    }

    // Tab among the controls is the framework's own move to the next in order.
    return false;
}

void KeyboardMode::mouseDown (const juce::MouseEvent&)
{
    leave();
}

} // namespace orvant
