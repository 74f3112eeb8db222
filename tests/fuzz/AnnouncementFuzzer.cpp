// libFuzzer target: any body the announcement server, or anyone on the way to it, may send.
// Reading it must never crash, hang or exhaust the stack, and a list it gives must keep the
// protocol's rules: it comes only from an object within the parser's limits, one announcement per
// object element at most.
#include "announcements/AnnouncementProtocol.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace orvant;

namespace
{
    void failIf (bool broken, const char* what)
    {
        if (! broken)
            return;

        std::fprintf (stderr, "announcement fuzzer: %s\n", what);
        std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The bytes as the client hands them over; a list can only come from valid UTF-8 text.
    const juce::MemoryBlock bytes (data, size);
    const auto list = AnnouncementProtocol::parseAnnouncementList (bytes);

    if (! list.has_value())
        return 0;

    failIf (! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bytes.getData()), static_cast<int> (size))
                || std::memchr (bytes.getData(), 0, size) != nullptr,
            "a list from bytes that are not UTF-8 text");
    const auto body = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), static_cast<int> (size));

    failIf (! AnnouncementProtocol::staysWithinParserLimits (body), "a list from a body beyond the parser's limits");
    failIf (! body.trimStart().startsWithChar ('{'), "a list from a body that is not an object");
    // The response itself is one object, each announcement another.
    const auto objects = static_cast<size_t> (body.length() - body.removeCharacters ("{").length());
    failIf (list->size() + 1 > objects, "more announcements than the body has objects");
    return 0;
}
