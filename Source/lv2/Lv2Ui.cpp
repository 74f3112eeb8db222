// The LV2 plug-in's window: the editor, embedded in the host's window, and the way from what the
// user does in it to the host. A move in the window reaches the host as a write to the parameter's
// port (so the host shows it, records it as automation and restores it); the host's own moves reach
// the editor through the plug-in, which sets the parameter when its port changes.
#include "lv2/Lv2Entry.h"
#include "lv2/Lv2Plugin.h"
#include "lv2/Lv2WindowScale.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <cmath>
#include <cstring>

namespace orvant
{

namespace
{
    constexpr uint32_t floatProtocol = 0;   // a port write of one float, as control ports take it

    /** The window. It runs on the host's user-interface thread only and is never reached from
        another: what the user does reaches the host from the window's idle calls, which collect it
        from the plug-in's port bridge, and the host's moves reach its controls through the
        parameters' listeners on that same thread. */
    class Lv2Ui : private juce::Component
    {
    public:
        Lv2Ui (Lv2Plugin& pluginToShow, LV2UI_Write_Function writeFunction, LV2UI_Controller controllerToWrite,
               void* parentWindow, const LV2UI_Resize* resizeFeature, const LV2UI_Touch* touchFeature,
               Lv2WindowScale::HostScale scaleToUse)
            : plugin (pluginToShow), bridge (plugin.getBridge()), write (writeFunction), controller (controllerToWrite),
              touch (touchFeature), resize (resizeFeature), hostScale (scaleToUse)
        {
            hostValues.fill (std::numeric_limits<float>::quiet_NaN());

            // What happened before the window opened is not the user's doing in it.
            bridge.takeEditedParameters();
            for (size_t i = 0; i < gesturesSeen.size(); ++i)
                gesturesSeen[i] = bridge.gestureCounts (i);

            // The controls start from the values the host set last, not from those it set before.
            bridge.deliverHostMoves();
            editor.reset (plugin.getProcessor().createEditorIfNeeded());

            if (editor == nullptr)
                return;

            addAndMakeVisible (*editor);
            setOpaque (true);
            addToDesktop (0, parentWindow);
            setVisible (true);

            // The editor draws at the host's scale times the user's zoom; whatever part of it the
            // framework's own window already applies is not applied twice.
            const auto* peer = getPeer();
            const auto frameworkScale = peer != nullptr ? static_cast<float> (peer->getPlatformScaleFactor()) : 1.0f;
            editor->setScaleFactor (hostScale.drawn / frameworkScale);
            followEditorSize();
        }

        ~Lv2Ui() override
        {
            editor.reset();

            // A control the host was told is held is let go with the window.
            for (size_t i = 0; i < holding.size(); ++i)
                if (holding[i])
                    grab (i, false);

            // The window goes while this thread is still the message thread: once the loop is
            // handed back to the plug-in's own thread, that thread would paint it as it went.
            removeFromDesktop();
        }

        bool hasEditor() const noexcept { return editor != nullptr; }

        /** The window as large as the editor draws itself (the zoom changes it), the host told. */
        void followEditorSize()
        {
            const auto area = getLocalArea (editor.get(), editor->getLocalBounds());
            setSize (area.getWidth(), area.getHeight());

            const auto* peer = getPeer();
            const auto physical = static_cast<float> (peer != nullptr ? peer->getPlatformScaleFactor() : 1.0);
            // Rounded up: a host that scales the size it is told never crops the window.
            const auto inHostUnits = [&] (int length)
            {
                constexpr float roundingSlack = 1.0e-3f;
                return static_cast<int> (std::ceil (static_cast<float> (length) * physical / hostScale.ofHostUnits - roundingSlack));
            };

            if (resize != nullptr && resize->ui_resize != nullptr)
                resize->ui_resize (resize->handle, inHostUnits (getWidth()), inHostUnits (getHeight()));
        }

        void childBoundsChanged (juce::Component* child) override
        {
            if (child == editor.get())
                followEditorSize();
        }
        LV2UI_Widget widget() { return getWindowHandle(); }

        /** The host tells the value of a port: at first, and whenever it moves one. */
        void portEvent (uint32_t port, uint32_t size, uint32_t format, const void* buffer)
        {
            if (! Lv2Ports::isParameter (port) || format != floatProtocol || size != sizeof (float) || buffer == nullptr)
                return;

            const auto index = port - Lv2Ports::firstParameter;
            const bool firstEvent = std::isnan (hostValues[index]);
            const float value = *static_cast<const float*> (buffer);
            hostValues[index] = value;

            // A project saved before the parameters were ports leaves the host's ports at their
            // defaults while the plug-in runs the values its state restored: the host hears them
            // when the window first opens. A value the host set itself is never written over.
            if (firstEvent && bridge.restoredValueStandsOverPort (index) && holdsTheDefault (index, value))
                sendToHost (index, bridge.plainValue (index));
        }

        int idle()
        {
            messageLoop.runMessages();
            passUserActionsToHost();
            return 0;
        }

    private:
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

        bool holdsTheDefault (size_t index, float value) const
        {
            const auto* p = bridge.parameter (index);
            return p != nullptr && Lv2PortBridge::sameValue (*p, value, p->convertFrom0to1 (p->getDefaultValue()));
        }

        /** The user's gestures and moves in the window since the last idle call, in the order a host
            records them: a control taken, its value, the control let go. */
        void passUserActionsToHost()
        {
            const auto edited = bridge.takeEditedParameters();

            // Gestures that began and ended between two idle calls, or overlapped across them, reach
            // the host as one hold: taken once, let go when none is open.
            for (size_t i = 0; i < Lv2Ports::numParameters; ++i)
            {
                const auto gestures = bridge.gestureCounts (i);
                const bool began = gestures.begun != gesturesSeen[i].begun;
                gesturesSeen[i] = gestures;

                if (began && ! holding[i])
                {
                    holding[i] = true;
                    grab (i, true);
                }

                if ((edited & (1u << i)) != 0)
                    sendToHost (i, bridge.plainValue (i));

                if (holding[i] && gestures.ended == gestures.begun)
                {
                    holding[i] = false;
                    grab (i, false);
                }
            }
        }

        /** Writes a value to the host unless the host already holds it. */
        void sendToHost (size_t index, float value)
        {
            const auto* p = bridge.parameter (index);

            if (p == nullptr || Lv2PortBridge::sameValue (*p, value, hostValues[index]))
                return;

            hostValues[index] = value;
            bridge.holdUntilHostTakes (index, value);
            write (controller, Lv2Ports::firstParameter + static_cast<uint32_t> (index), sizeof (float), floatProtocol, &value);
        }

        /** Tells the host that the user holds a control (for touch automation), where it listens. */
        void grab (size_t index, bool grabbed)
        {
            if (touch != nullptr && touch->touch != nullptr)
                touch->touch (touch->handle, Lv2Ports::firstParameter + static_cast<uint32_t> (index), grabbed);
        }

        juce::ScopedJuceInitialiser_GUI juce;
        Lv2MessageLoop::HostDriven messageLoop;   // before the editor: its thread becomes the message thread
        Lv2Plugin& plugin;
        Lv2PortBridge& bridge;
        LV2UI_Write_Function write;
        LV2UI_Controller controller;
        const LV2UI_Touch* touch;
        const LV2UI_Resize* resize;
        const Lv2WindowScale::HostScale hostScale;
        std::array<float, Lv2Ports::numParameters> hostValues {};   // what the host's ports hold, as far as we know
        std::array<Lv2PortBridge::GestureCounts, Lv2Ports::numParameters> gesturesSeen {};
        std::array<bool, Lv2Ports::numParameters> holding {};   // the host was told the user holds it
        std::unique_ptr<juce::AudioProcessorEditor> editor;
    };

    Lv2Ui* asUi (LV2UI_Handle handle) { return static_cast<Lv2Ui*> (handle); }

    // A non-zero answer tells the host the window has gone, which is what an idle call that failed
    // leaves behind.
    const LV2UI_Idle_Interface idleInterface { [] (LV2UI_Handle ui) { return Lv2Entry::guarded (1, [ui] { return asUi (ui)->idle(); }); } };

    LV2UI_Handle instantiate (LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                              const LV2_Feature* const* features)
    {
        using Lv2Entry::featureData;

        // The window shows the plug-in running in the same process, which the host hands over.
        auto* plugin = static_cast<Lv2Plugin*> (const_cast<void*> (featureData (features, LV2_INSTANCE_ACCESS_URI)));
        auto* parent = const_cast<void*> (featureData (features, LV2_UI__parent));

        if (plugin == nullptr || parent == nullptr || write == nullptr || widget == nullptr)
            return nullptr;

        const auto scale = Lv2WindowScale::find (static_cast<const LV2_Options_Option*> (featureData (features, LV2_OPTIONS__options)),
                                                 static_cast<const LV2_URID_Map*> (featureData (features, LV2_URID__map)));
        auto ui = std::make_unique<Lv2Ui> (*plugin, write, controller, parent,
                                           static_cast<const LV2UI_Resize*> (featureData (features, LV2_UI__resize)),
                                           static_cast<const LV2UI_Touch*> (featureData (features, LV2_UI__touch)), scale);

        if (! ui->hasEditor())
            return nullptr;

        *widget = ui->widget();
        return ui.release();
    }

    const LV2UI_Descriptor uiDescriptor {
        Lv2Ports::uiUri,
        [] (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write, LV2UI_Controller controller,
            LV2UI_Widget* widget, const LV2_Feature* const* features) -> LV2UI_Handle
        {
            return Lv2Entry::guarded (LV2UI_Handle {}, [&] { return instantiate (write, controller, widget, features); });
        },
        [] (LV2UI_Handle ui) { Lv2Entry::guarded ([ui] { delete asUi (ui); }); },
        [] (LV2UI_Handle ui, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
        {
            Lv2Entry::guarded ([&] { asUi (ui)->portEvent (port, size, format, buffer); });
        },
        [] (const char* uri) -> const void*
        {
            return uri != nullptr && std::strcmp (uri, LV2_UI__idleInterface) == 0 ? &idleInterface : nullptr;
        }
    };
}

} // namespace orvant

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    return index == 0 ? &orvant::uiDescriptor : nullptr;
}
