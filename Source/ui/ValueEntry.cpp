#include "ValueEntry.h"

namespace orvant
{

namespace
{
    constexpr int fieldHeight = 20, messageHeight = 16;
    const juce::Colour fieldBackground { 0xf0f6efe6 }, fieldText { 0xff3b2416 }, messageColour { 0xffb03a1e };
}

ValueEntry::ValueEntry (const juce::String& currentText, Reader reader, std::function<void (double)> onValueEntered)
    : shownText (currentText), read (std::move (reader)), valueEntered (std::move (onValueEntered))
{
    field.setText (currentText, false);
    field.setJustification (juce::Justification::centred);
    field.setColour (juce::TextEditor::backgroundColourId, fieldBackground);
    field.setColour (juce::TextEditor::textColourId, fieldText);
    field.setSelectAllWhenFocused (true);
    field.onReturnKey = [this] { enter (field.getText()); };
    field.onEscapeKey = [this] { finish(); };
    field.onFocusLost = [this] { finish(); };
    addAndMakeVisible (field);

    message.setColour (juce::Label::textColourId, messageColour);
    message.setJustificationType (juce::Justification::centred);
    addChildComponent (message);
}

bool ValueEntry::enter (const juce::String& text)
{
    // The text shown names a span (Hue's "Dark") or is rounded ("13.8s"): kept as it was, it
    // leaves the value exactly as it was.
    if (text.trim() == shownText.trim())
    {
        finish();
        return true;
    }

    if (const auto value = read (text))
    {
        valueEntered (*value);
        finish();
        return true;
    }

    message.setText ("Not a value: " + text.trim(), juce::dontSendNotification);
    message.setVisible (true);
    field.selectAll();
    return false;
}

void ValueEntry::finish()
{
    // After the event that finished it: the window deletes the entry, with the field in it.
    juce::MessageManager::callAsync ([entry = SafePointer<ValueEntry> (this)] {
        if (entry == nullptr)
            return;

        // A copy: the callback may delete the entry, and the function with it.
        if (const auto done = entry->onFinished)
            done();
    });
}

void ValueEntry::resized()
{
    auto area = getLocalBounds();
    field.setBounds (area.removeFromTop (fieldHeight));
    message.setBounds (area.removeFromTop (messageHeight));
}

} // namespace orvant
