#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace orvant
{

/** A small field at a control for typing its value: Enter takes it, Escape or a click elsewhere
    puts it away. Text it cannot read leaves the value as it was and says so under the field. */
class ValueEntry : public juce::Component
{
public:
    /** Reads typed text: the value to set, or nothing when the text is not one. */
    using Reader = std::function<std::optional<double> (const juce::String&)>;

    ValueEntry (const juce::String& currentText, Reader reader, std::function<void (double)> onValueEntered);

    /** Takes the text as if the user pressed Enter; true when it was a value. */
    bool enter (const juce::String& text);
    juce::TextEditor& getField() noexcept { return field; }
    juce::String getMessage() const { return message.getText(); }

    /** The entry is done (taken or put away): the window removes it. */
    std::function<void()> onFinished;

    void resized() override;

private:
    void finish();

    const juce::String shownText;
    juce::TextEditor field;
    juce::Label message;
    Reader read;
    std::function<void (double)> valueEntered;
};

} // namespace orvant
