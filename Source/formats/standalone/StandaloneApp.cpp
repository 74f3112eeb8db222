// The Standalone's application: JUCE's window around the plug-in, started so that it joins a JACK
// server where one runs and says how to let its muted input through.
#include "StandaloneApp.h"

#include "core/JuceCompat.h"

#include ORVANT_JUCE_PLUGIN_CLIENT_HEADERS
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

// JUCE's plug-in client headers spell their own Component this way; ours are spelt out.
#undef Component

namespace orvant
{

namespace StandaloneAudio
{
    namespace
    {
        const juce::String jackTypeName = "JACK";
        const juce::String noticeName = "notification"; // the label of JUCE's muted-input notice
    }

    bool preferJackWhenItRuns (juce::AudioDeviceManager& devices)
    {
        for (auto* type : devices.getAvailableDeviceTypes())
        {
            if (type->getTypeName() != jackTypeName)
                continue;

            type->scanForDevices();

            if (type->getDeviceNames (false).isEmpty())
                return false;

            if (devices.getCurrentAudioDeviceType() != jackTypeName)
                devices.setCurrentAudioDeviceType (jackTypeName, true);

            return devices.getCurrentAudioDeviceType() == jackTypeName && devices.getCurrentAudioDevice() != nullptr;
        }

        return false;
    }

    bool explainMutedInput (juce::Component& window)
    {
        for (auto* child : window.getChildren())
        {
            if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getName() == noticeName)
            {
                label->setText (mutedInputHint, juce::dontSendNotification);
                label->setMinimumHorizontalScale (0.8f);
                return true;
            }

            if (explainMutedInput (*child))
                return true;
        }

        return false;
    }
}

namespace
{
    class StandaloneApp : public juce::JUCEApplication
    {
    public:
        StandaloneApp()
        {
            // Where JUCE's own Standalone keeps its settings, so that a user's carry over.
            juce::PropertiesFile::Options options;
            options.applicationName = getApplicationName();
            options.filenameSuffix = ".settings";
            options.folderName = "~/.config";
            settings.setStorageParameters (options);
        }

        const juce::String getApplicationName() override { return JucePlugin_Name; }
        const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
        bool moreThanOneInstanceAllowed() override { return true; }
        void anotherInstanceStarted (const juce::String&) override {}

        void initialise (const juce::String&) override
        {
            // Until the user chooses a device in the settings (JUCE then saves it), a running JACK
            // server is the one to join.
            auto* userSettings = settings.getUserSettings();
            const bool noDeviceChosen = userSettings->getXmlValue ("audioSetup") == nullptr;

            window = std::make_unique<juce::StandaloneFilterWindow> (
                getApplicationName(),
                juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                userSettings, false);

            if (noDeviceChosen)
                StandaloneAudio::preferJackWhenItRuns (window->getDeviceManager());

            StandaloneAudio::explainMutedInput (*window);
            window->setVisible (true);
        }

        void shutdown() override
        {
            window = nullptr;
            settings.saveIfNeeded();
        }

        void systemRequestedQuit() override
        {
            if (window != nullptr)
                window->getPluginHolder()->savePluginState();

            // A dialog still open (the audio settings) closes first.
            if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
                juce::Timer::callAfterDelay (100, [] { if (auto* app = getInstance()) app->systemRequestedQuit(); });
            else
                quit();
        }

    private:
        juce::ApplicationProperties settings;
        std::unique_ptr<juce::StandaloneFilterWindow> window;
    };
}

} // namespace orvant

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new orvant::StandaloneApp();
}
