#include "AnnouncementClient.h"

#include "AnnouncementProtocol.h"
#include "DeviceFingerprint.h"

namespace
{
    constexpr BoundedHttp::Limits limits { AnnouncementClient::requestTimeoutMs, AnnouncementClient::maxResponseBytes };
    constexpr const char* localServerVariable = "ORVANT_ANNOUNCEMENTS_SERVER";

    /** http(s)://127.0.0.1, localhost or [::1], with an optional port and nothing after it. */
    bool isLocalServer (const juce::String& base)
    {
        const auto afterScheme = base.startsWith ("http://") ? base.substring (7)
                               : base.startsWith ("https://") ? base.substring (8) : juce::String();

        for (const auto* host : { "127.0.0.1", "localhost", "[::1]" })
        {
            if (! afterScheme.startsWith (host))
                continue;

            const auto rest = afterScheme.substring (static_cast<int> (std::strlen (host)));
            return rest.isEmpty() || (rest[0] == ':' && rest.length() > 1 && rest.substring (1).containsOnly ("0123456789"));
        }

        return false;
    }

    /** The build's server, unless the environment names a server on this machine: for trying the
        banner against the local test server, and so that tests never reach out. Nothing else in
        the environment can redirect the plug-in's requests. */
    juce::String serverBaseForThisProcess()
    {
        const auto local = juce::SystemStats::getEnvironmentVariable (localServerVariable, {});
        return isLocalServer (local) ? local : juce::String (ORVANT_ANNOUNCEMENTS_SERVER);
    }
}

AnnouncementClient::AnnouncementClient()
    : serverBase (serverBaseForThisProcess()),
      fingerprint (DeviceFingerprint::forThisMachine())
{
}

std::optional<std::vector<Announcement>> AnnouncementClient::fetch()
{
    const auto body = http.request (juce::URL (AnnouncementProtocol::checkUrl (serverBase, fingerprint)),
                                    BoundedHttp::Method::get, limits);

    if (! body)
        return std::nullopt;

    return AnnouncementProtocol::parseAnnouncementList (*body);
}

void AnnouncementClient::report (const juce::String& announcementId, const juce::String& action)
{
    http.request (juce::URL (AnnouncementProtocol::reportUrl (serverBase, announcementId, action, fingerprint)),
                  BoundedHttp::Method::post, limits);
}
