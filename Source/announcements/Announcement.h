#pragma once

#include <juce_core/juce_core.h>

namespace orvant
{

/** One announcement from the maker's service, as its JSON gives it. */
struct Announcement
{
    juce::String id, type, title, message, linkText, linkUrl;
};

} // namespace orvant
