#include "DeviceFingerprint.h"

#include <juce_cryptography/juce_cryptography.h>

namespace orvant
{

namespace
{
    constexpr const char* productSalt = "ZANTORI AUDIO/ORVANT/announcements/1";

    /** The system's own stable machine identifier. On Linux the framework's device ID starts
        child processes, so the machine-id files that every systemd or D-Bus system keeps come first. */
    juce::String machineIdentifier()
    {
#if JUCE_LINUX || JUCE_BSD
        for (const auto* path : { "/etc/machine-id", "/var/lib/dbus/machine-id" })
        {
            const auto id = juce::File (path).loadFileAsString().trim();

            if (id.isNotEmpty())
                return id;
        }
#endif

        return juce::SystemStats::getUniqueDeviceID();
    }
}

namespace DeviceFingerprint
{
    juce::String fromMachineIdentifier (const juce::String& identifier)
    {
        const auto salted = juce::String (productSalt) + "\n" + identifier;
        return juce::SHA256 (salted.toUTF8()).toHexString();
    }

    juce::String forThisMachine()
    {
        static const auto fingerprint = fromMachineIdentifier (machineIdentifier());
        return fingerprint;
    }
}

} // namespace orvant
