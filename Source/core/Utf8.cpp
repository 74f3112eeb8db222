#include "Utf8.h"

namespace orvant
{

namespace
{
    bool isContinuation (unsigned char byte) noexcept { return (byte & 0xc0u) == 0x80u; }

    /** How many bytes the sequence led by `lead` takes, and the range its second byte must lie in
        (which rules out overlong forms, surrogates and code points past U+10FFFF); 0 where no
        sequence starts with it. */
    struct Sequence
    {
        int length;
        unsigned char secondLow, secondHigh;
    };

    Sequence sequenceLedBy (unsigned char lead) noexcept
    {
        if (lead < 0x80u) return { 1, 0, 0 };
        if (lead < 0xc2u) return { 0, 0, 0 }; // a continuation, or an overlong pair
        if (lead < 0xe0u) return { 2, 0x80u, 0xbfu };
        if (lead == 0xe0u) return { 3, 0xa0u, 0xbfu }; // no overlong triple
        if (lead == 0xedu) return { 3, 0x80u, 0x9fu }; // no surrogate
        if (lead < 0xf0u) return { 3, 0x80u, 0xbfu };
        if (lead == 0xf0u) return { 4, 0x90u, 0xbfu }; // no overlong quadruple
        if (lead < 0xf4u) return { 4, 0x80u, 0xbfu };
        if (lead == 0xf4u) return { 4, 0x80u, 0x8fu }; // nothing past U+10FFFF
        return { 0, 0, 0 };
    }
}

namespace Utf8
{
    bool isWellFormed (const char* bytes, int length) noexcept
    {
        const auto* text = reinterpret_cast<const unsigned char*> (bytes);

        for (int i = 0; i < length && text[i] != 0;)
        {
            const auto sequence = sequenceLedBy (text[i]);

            if (sequence.length == 0 || sequence.length > length - i)
                return false;

            if (sequence.length > 1 && (text[i + 1] < sequence.secondLow || text[i + 1] > sequence.secondHigh))
                return false;

            for (int k = 2; k < sequence.length; ++k)
                if (! isContinuation (text[i + k]))
                    return false;

            i += sequence.length;
        }

        return true;
    }
}

} // namespace orvant
