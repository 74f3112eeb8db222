#include "AnnouncementProtocol.h"

namespace
{
    juce::String escaped (const juce::String& value) { return juce::URL::addEscapeChars (value, false); }

    Announcement announcementFrom (const juce::var& element)
    {
        const auto field = [&element] (const char* key) { return element.getProperty (key, {}).toString(); };
        return { field ("id"), field ("type"), field ("title"), field ("message"), field ("link_text"), field ("link_url") };
    }
}

namespace AnnouncementProtocol
{
    juce::String checkUrl (const juce::String& serverBase, const juce::String& fingerprint)
    {
        return serverBase + checkPath
               + "?plugin=" + pluginName
               + "&license_type=" + licenseType
               + "&device_fingerprint=" + escaped (fingerprint);
    }

    juce::String reportUrl (const juce::String& serverBase, const juce::String& announcementId,
                            const juce::String& action, const juce::String& fingerprint)
    {
        return serverBase + reportPath
               + "?announcement_id=" + escaped (announcementId)
               + "&action=" + action
               + "&device_fingerprint=" + escaped (fingerprint)
               + "&license_type=" + licenseType;
    }

    std::optional<std::vector<Announcement>> parseAnnouncementList (const juce::String& body)
    {
        const auto response = juce::JSON::parse (body);

        // The framework counts arrays as objects too; only a JSON object has named properties.
        if (response.getDynamicObject() == nullptr)
            return std::nullopt;

        const auto* elements = response.getProperty ("announcements", {}).getArray();

        if (elements == nullptr)
            return std::nullopt;

        std::vector<Announcement> list;

        for (const auto& element : *elements)
            if (element.getDynamicObject() != nullptr)
                list.push_back (announcementFrom (element));

        return list;
    }
}
