// The LV2 plug-in's window: the editor, embedded in the host's window, and the way from what the
// user does in it to the host. A move in the window reaches the host as a write to the parameter's
// port (so the host shows it, records it as automation and restores it); the host's own moves reach
// the editor through the plug-in, which sets the parameter when its port changes.
#include "Lv2EmbeddedWindow.h"
#include "Lv2Entry.h"
#include "Lv2Plugin.h"
#include "Lv2WindowScale.h"
#include "ui/PluginEditor.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <cmath>
#include <cstring>

namespace orvant
{

namespace
{
    constexpr uint32_t floatProtocol = 0; // a port write of one float, as control ports take it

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

            // The editor draws at the host's scale times the user's zoom; whatever part of it the
            // framework's own window applies is not applied twice.
            const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
            frameworkScale = display != nullptr ? static_cast<float> (display->scale) : 1.0f;
            editor->setScaleFactor (hostScale.drawn / frameworkScale);

            // The window starts at the size it wants in the host's units: suil takes a window's
            // first size for the one it wants, counted in its toolkit's units.
            const auto wanted = wantedSizeInHostUnits();
            setSize (juce::roundToInt (static_cast<float> (wanted.x) / frameworkScale),
                     juce::roundToInt (static_cast<float> (wanted.y) / frameworkScale));
            addToDesktop (0, parentWindow);
            embedded = std::make_unique<Lv2EmbeddedWindow> (reinterpret_cast<unsigned long> (getWindowHandle()),
                                                            reinterpret_cast<unsigned long> (parentWindow));
            setVisible (true);

            if (auto* orvantEditor = dynamic_cast<ORVANTAudioProcessorEditor*> (editor.get()))
                orvantEditor->onNaturalSizeChanged = [this] { tellHostTheWantedSize(); };

            tellHostTheWantedSize();
        }

        ~Lv2Ui() override
        {
            embedded.reset();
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

        float physicalPixelsPerUnit() const
        {
            const auto* peer = getPeer();
            return peer != nullptr ? static_cast<float> (peer->getPlatformScaleFactor()) : frameworkScale;
        }

        juce::Rectangle<int> naturalBounds() const
        {
            if (const auto* ours = dynamic_cast<const ORVANTAudioProcessorEditor*> (editor.get()))
                return ours->getNaturalBounds();

            return getLocalArea (editor.get(), editor->getLocalBounds());
        }

        /** The size the editor asks for (the zoom changes it), in the units of the sizes the host is
            told, rounded up: a host that scales the size it is told never crops the window. */
        juce::Point<int> wantedSizeInHostUnits() const
        {
            const auto natural = naturalBounds();
            const auto inHostUnits = [this] (int length) {
                constexpr float roundingSlack = 1.0e-3f;
                return static_cast<int> (std::ceil (static_cast<float> (length) * physicalPixelsPerUnit() / hostScale.ofHostUnits - roundingSlack));
            };

            return { inHostUnits (natural.getWidth()), inHostUnits (natural.getHeight()) };
        }

        juce::Point<int> wantedPhysicalSize() const
        {
            const auto wanted = wantedSizeInHostUnits();
            return { juce::roundToInt (static_cast<float> (wanted.x) * hostScale.ofHostUnits),
                     juce::roundToInt (static_cast<float> (wanted.y) * hostScale.ofHostUnits) };
        }

        /** The host's window follows the editor's size: told through the resize feature and
            through the window's size hints, which suil reads for the size the window wants. */
        void tellHostTheWantedSize()
        {
            const auto wanted = wantedSizeInHostUnits();

            if (embedded != nullptr)
                embedded->setWantedSize (wanted.x, wanted.y);

            if (resize != nullptr && resize->ui_resize != nullptr)
                resize->ui_resize (resize->handle, wanted.x, wanted.y);

            // Until the host gives the new space, the editor fills the old one; a host whose window
            // has not shrunk a moment later is asked to.
            resized();
            idlesUntilShrinkCheck = shrinkCheckIdles;
            shrinkRequestsLeft = shrinkRequests;
        }

        /** The editor fills whatever space the host gives: the faceplate fits in it. */
        void resized() override
        {
            if (editor != nullptr)
                editor->setBounds (editor->getLocalArea (this, getLocalBounds().toFloat()).getSmallestIntegerContainer().withPosition (0, 0));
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

            // The host's window can change on its own (its toolbar, its user, a scale it sizes the
            // window by): the window fills it; JUCE hears of the new size and lays the editor out.
            if (embedded != nullptr)
            {
                embedded->fillHostWindow();

                // The host's toolkit takes in a smaller size in its own time; until it has, the
                // window manager keeps the window at its old minimum. A window its own toolbar
                // keeps wider is asked only these few times.
                if (idlesUntilShrinkCheck > 0 && --idlesUntilShrinkCheck == 0
                    && embedded->shrinkHostTowards (wantedPhysicalSize()) && --shrinkRequestsLeft > 0)
                    idlesUntilShrinkCheck = shrinkCheckIdles;
            }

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
        Lv2MessageLoop::HostDriven messageLoop; // before the editor: its thread becomes the message thread
        Lv2Plugin& plugin;
        Lv2PortBridge& bridge;
        LV2UI_Write_Function write;
        LV2UI_Controller controller;
        const LV2UI_Touch* touch;
        const LV2UI_Resize* resize;
        const Lv2WindowScale::HostScale hostScale;
        std::array<float, Lv2Ports::numParameters> hostValues {}; // what the host's ports hold, as far as we know
        std::array<Lv2PortBridge::GestureCounts, Lv2Ports::numParameters> gesturesSeen {};
        std::array<bool, Lv2Ports::numParameters> holding {}; // the host was told the user holds it
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        std::unique_ptr<Lv2EmbeddedWindow> embedded;
        float frameworkScale = 1.0f;               // physical pixels per unit of JUCE's own windows
        static constexpr int shrinkCheckIdles = 8; // about a quarter of a second of the host's idle calls
        static constexpr int shrinkRequests = 6;
        int idlesUntilShrinkCheck = 0, shrinkRequestsLeft = 0;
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
            LV2UI_Widget* widget, const LV2_Feature* const* features) -> LV2UI_Handle {
            return Lv2Entry::guarded (LV2UI_Handle {}, [&] { return instantiate (write, controller, widget, features); });
        },
        [] (LV2UI_Handle ui) { Lv2Entry::guarded ([ui] { delete asUi (ui); }); },
        [] (LV2UI_Handle ui, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
            Lv2Entry::guarded ([&] { asUi (ui)->portEvent (port, size, format, buffer); });
        },
        [] (const char* uri) -> const void* {
            return uri != nullptr && std::strcmp (uri, LV2_UI__idleInterface) == 0 ? &idleInterface : nullptr;
        }
    };
}

} // namespace orvant

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    return index == 0 ? &orvant::uiDescriptor : nullptr;
}
