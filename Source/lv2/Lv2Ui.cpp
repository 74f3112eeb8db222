// The LV2 plug-in's window: the editor, embedded in the host's window, and the bridge from what the
// user does in it to the host. A move in the window reaches the host as a write to the parameter's
// port (so the host shows it, records it as automation and restores it); the host's own moves reach
// the editor through the plug-in, which sets the parameter when its port changes.
#include "lv2/Lv2Plugin.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <cstring>

namespace orvant
{

namespace
{
    const void* featureData (const LV2_Feature* const* features, const char* uri)
    {
        for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
            if (std::strcmp ((*f)->URI, uri) == 0)
                return (*f)->data;

        return nullptr;
    }

    constexpr uint32_t floatProtocol = 0;   // a port write of one float, as control ports take it

    class Lv2Ui : private juce::Component,
                  private juce::AudioProcessorListener
    {
    public:
        Lv2Ui (Lv2Plugin& pluginToShow, LV2UI_Write_Function writeFunction, LV2UI_Controller controllerToWrite,
               void* parentWindow, const LV2UI_Resize* resizeFeature, const LV2UI_Touch* touchFeature)
            : plugin (pluginToShow), write (writeFunction), controller (controllerToWrite), touch (touchFeature),
              editor (plugin.getProcessor().createEditorIfNeeded())
        {
            hostValues.fill (std::numeric_limits<float>::quiet_NaN());

            if (editor == nullptr)
                return;

            setSize (editor->getWidth(), editor->getHeight());
            addAndMakeVisible (*editor);
            setOpaque (true);
            addToDesktop (0, parentWindow);
            setVisible (true);

            if (resizeFeature != nullptr && resizeFeature->ui_resize != nullptr)
                resizeFeature->ui_resize (resizeFeature->handle, getWidth(), getHeight());

            plugin.getProcessor().addListener (this);
        }

        ~Lv2Ui() override
        {
            plugin.getProcessor().removeListener (this);
            editor.reset();

            // The window goes while this thread is still the message thread: once the loop is
            // handed back to the plug-in's own thread, that thread would paint it as it went.
            removeFromDesktop();
        }

        bool hasEditor() const noexcept { return editor != nullptr; }
        LV2UI_Widget widget() { return getWindowHandle(); }

        /** The host tells the value of a port: at first, and whenever it moves one. */
        void portEvent (uint32_t port, uint32_t size, uint32_t format, const void* buffer)
        {
            if (! Lv2Ports::isParameter (port) || format != floatProtocol || size != sizeof (float) || buffer == nullptr)
                return;

            const auto index = port - Lv2Ports::firstParameter;
            const bool firstEvent = std::isnan (hostValues[index]);
            hostValues[index] = *static_cast<const float*> (buffer);

            // A project saved before the parameters were ports leaves the host's ports at their
            // defaults while the plug-in runs the values its state restored: the host hears them
            // when the window first opens.
            if (firstEvent)
                sendToHost (static_cast<int> (index), plainValue (static_cast<int> (index)));
        }

        int idle()
        {
            messageLoop.runMessages();
            return 0;
        }

    private:
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

        juce::RangedAudioParameter* parameter (int index) const
        {
            return dynamic_cast<juce::RangedAudioParameter*> (plugin.getProcessor().getParameters()[index]);
        }

        float plainValue (int index) const
        {
            const auto* p = parameter (index);
            return p != nullptr ? p->convertFrom0to1 (p->getValue()) : 0.0f;
        }

        /** Writes a value to the host unless the host already holds it. */
        void sendToHost (int index, float value)
        {
            if (index < 0 || index >= static_cast<int> (Lv2Ports::numParameters) || parameter (index) == nullptr
                || Lv2Plugin::sameValue (*parameter (index), value, hostValues[static_cast<size_t> (index)]))
                return;

            hostValues[static_cast<size_t> (index)] = value;
            write (controller, Lv2Ports::firstParameter + static_cast<uint32_t> (index), sizeof (float), floatProtocol, &value);
        }

        // Changes made on the message thread come from the window (or a restore there); those on
        // the audio thread come from the host's own ports, which it knows already.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            if (juce::MessageManager::getInstance()->isThisTheMessageThread())
                sendToHost (index, plainValue (index));
        }

        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { grab (index, true); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { grab (index, false); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        /** Tells the host that the user holds a control (for touch automation), where it listens. */
        void grab (int index, bool grabbed)
        {
            if (touch != nullptr && touch->touch != nullptr && index >= 0 && index < static_cast<int> (Lv2Ports::numParameters)
                && juce::MessageManager::getInstance()->isThisTheMessageThread())
                touch->touch (touch->handle, Lv2Ports::firstParameter + static_cast<uint32_t> (index), grabbed);
        }

        juce::ScopedJuceInitialiser_GUI juce;
        Lv2MessageLoop::HostDriven messageLoop;   // before the editor: its thread becomes the message thread
        Lv2Plugin& plugin;
        LV2UI_Write_Function write;
        LV2UI_Controller controller;
        const LV2UI_Touch* touch;
        std::array<float, Lv2Ports::numParameters> hostValues {};   // what the host's ports hold, as far as we know
        std::unique_ptr<juce::AudioProcessorEditor> editor;
    };

    Lv2Ui* asUi (LV2UI_Handle handle) { return static_cast<Lv2Ui*> (handle); }

    const LV2UI_Idle_Interface idleInterface { [] (LV2UI_Handle ui) { return asUi (ui)->idle(); } };

    const LV2UI_Descriptor uiDescriptor {
        Lv2Ports::uiUri,
        [] (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write, LV2UI_Controller controller,
            LV2UI_Widget* widget, const LV2_Feature* const* features) -> LV2UI_Handle
        {
            // The window shows the plug-in running in the same process, which the host hands over.
            auto* plugin = static_cast<Lv2Plugin*> (const_cast<void*> (featureData (features, LV2_INSTANCE_ACCESS_URI)));
            auto* parent = const_cast<void*> (featureData (features, LV2_UI__parent));

            if (plugin == nullptr || parent == nullptr || write == nullptr)
                return nullptr;

            auto ui = std::make_unique<Lv2Ui> (*plugin, write, controller, parent,
                                               static_cast<const LV2UI_Resize*> (featureData (features, LV2_UI__resize)),
                                               static_cast<const LV2UI_Touch*> (featureData (features, LV2_UI__touch)));

            if (! ui->hasEditor())
                return nullptr;

            *widget = ui->widget();
            return ui.release();
        },
        [] (LV2UI_Handle ui) { delete asUi (ui); },
        [] (LV2UI_Handle ui, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
        {
            asUi (ui)->portEvent (port, size, format, buffer);
        },
        [] (const char* uri) -> const void*
        {
            return std::strcmp (uri, LV2_UI__idleInterface) == 0 ? &idleInterface : nullptr;
        }
    };
}

} // namespace orvant

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    return index == 0 ? &orvant::uiDescriptor : nullptr;
}
