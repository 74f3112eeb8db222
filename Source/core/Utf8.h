#pragma once

namespace orvant
{

namespace Utf8
{
    /** Whether bytes, up to length or a zero byte, are well-formed UTF-8 (RFC 3629): every
        sequence complete, no overlong forms, no surrogates, nothing past U+10FFFF. What we hand
        JUCE's XML parser from outside is checked with this: the framework's own check differs
        between its versions, and its parser reads past the end of text that is not. */
    bool isWellFormed (const char* bytes, int length) noexcept;
}

} // namespace orvant
