/*
 * Keeps the window zoom in a small XML file, working out the path afresh on each call and caching
 * nothing. Loading and saving both check the zoom against the offered list, so a hand-edited value
 * such as 1.3 loads as the standard one.
 */
#include "ZoomPreference.h"

namespace orvant
{

namespace ZoomPreference
{
    namespace
    {
        const juce::Identifier rootTag { "ORVANTSettings" }, zoomAttribute { "zoom" };
    }

    juce::File file()
    {
        const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
        // A relative path would depend on the working directory, so it is ignored like an unset
        // one.
        const auto folder = configHome.isNotEmpty() && juce::File::isAbsolutePath (configHome)
            ? juce::File (configHome)
            : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
        return folder.getChildFile ("ORVANT").getChildFile ("settings.xml");
    }

    bool isOffered (float zoom) noexcept
    {
        // Exact comparison works because the offered values are exact in binary and survive the
        // trip through double and text.
        return std::find (offered.begin(), offered.end(), zoom) != offered.end();
    }

    float load()
    {
        const auto xml = juce::XmlDocument::parse (file());

        if (xml == nullptr || ! xml->hasTagName (rootTag.toString()))
            return standard;

        const auto zoom = static_cast<float> (xml->getDoubleAttribute (zoomAttribute, standard));
        return isOffered (zoom) ? zoom : standard;
    }

    bool save (float zoom)
    {
        if (! isOffered (zoom))
            return false;

        const auto target = file();

        if (! target.getParentDirectory().createDirectory())
            return false;

        juce::XmlElement xml (rootTag);
        xml.setAttribute (zoomAttribute, static_cast<double> (zoom));

        // Written beside the file and moved over it, so a reader sees the old file or the new one.
        juce::TemporaryFile temporary (target);
        // If the write fails the move is not tried, and the old file stays.
        return xml.writeTo (temporary.getFile()) && temporary.overwriteTargetFileWithTemporary();
    }
}

} // namespace orvant
