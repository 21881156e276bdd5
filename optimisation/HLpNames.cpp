/*
 * Codes names byte by byte into the characters lp_solve's LP reader accepts, and decodes them
 * again.
 */
#include "HLpNames.h"

#include <cstring>

namespace
{
const char kEscape = '~';
const char* const kLeadIn = "N~_";

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isKept(char c)
{
    // strchr also finds the terminating zero, so '\0' has to be excluded first.
    return isLetter(c) || (c >= '0' && c <= '9') || (c != '\0' && std::strchr("_[]{}/.&#$'@^", c) != nullptr);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}
} // namespace

namespace hlpnames
{
std::string lpName(const std::string& name)
{
    static const char* const digits = "0123456789abcdef";
    // The "~" in the lead-in is followed by "_", no hex digit, so it cannot pass for an escape.
    // "2x+y" becomes "N~_2x~2by".
    std::string out = name.empty() || isLetter(name.front()) ? std::string() : std::string(kLeadIn);
    for (const char c : name)
    {
        if (isKept(c))
        {
            out += c;
            continue;
        }
        const unsigned char byte = static_cast<unsigned char>(c);
        out += kEscape;
        out += digits[byte >> 4];
        out += digits[byte & 0x0f];
    }
    return out;
}

std::string plainName(const std::string& lpName)
{
    const std::size_t leadIn = std::strlen(kLeadIn);
    std::size_t i = lpName.compare(0, leadIn, kLeadIn) == 0 ? leadIn : 0;
    std::string out;
    for (; i < lpName.size(); ++i)
    {
        // Both digits must lie inside the string; otherwise the "~" is copied as an ordinary
        // character.
        const int high = lpName[i] == kEscape && i + 2 < lpName.size() ? hexValue(lpName[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(lpName[i + 2]) : -1;
        if (low < 0)
        {
            out += lpName[i];
            continue;
        }
        out += static_cast<char>((high << 4) | low);
        i += 2;
    }
    return out;
}
} // namespace hlpnames
