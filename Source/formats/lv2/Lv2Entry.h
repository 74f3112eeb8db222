#pragma once

#include <lv2/core/lv2.h>

#include <cstring>

namespace orvant::Lv2Entry
{
/** The data of a feature the host offers, or nullptr. */
inline const void* featureData (const LV2_Feature* const* features, const char* uri) noexcept
{
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
        if ((*f)->URI != nullptr && std::strcmp ((*f)->URI, uri) == 0)
            return (*f)->data;

    return nullptr;
}

/** Runs the body of a C entry point: an exception (a failed allocation, most likely) must not
        reach a host written in C, which cannot catch it. It ends the call with `failed` instead. */
template <typename Result, typename Body>
Result guarded (Result failed, Body&& body) noexcept
{
    try
    {
        return body();
    }
    catch (...)
    {
        return failed;
    }
}

template <typename Body>
void guarded (Body&& body) noexcept
{
    try
    {
        body();
    }
    catch (...)
    {
    }
}
}
