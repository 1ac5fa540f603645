// The text form of a GUID.
#include "lib/guid_text.h"

#include "lib/hex_text.h"
#include "lib/numbers.h"
#include "lib/runtime.h"
#include "lib/text.h"

namespace {

constexpr size_t kTextLength = 36;
constexpr size_t kDigitCount = 2 * kGuidSize;

bool IsDashPosition(size_t position)
{
    return position == 8 || position == 13 || position == 18 || position == 23;
}

std::string TextOf(const Guid& guid)
{
    const auto& bytes = guid.Data4;
    return Format("%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, bytes[0], bytes[1],
                  bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7]);
}

} // namespace

LibStatus ParseGuidString(const char* text, Guid& guid)
{
    if (text == nullptr || LibStrLen(text) != kTextLength)
        return LIB_FAILURE;
    std::string digits;
    for (size_t i = 0; digits.size() < kDigitCount; ++i) {
        if (LibIsXDigit(text[i]))
            digits += text[i];
        else if (text[i] != '-' || !IsDashPosition(i))
            return LIB_FAILURE;
    }

    guid = {HexTextToU32N(digits.substr(0, 8)),
            static_cast<uint16_t>(HexTextToU32N(digits.substr(8, 4))),
            static_cast<uint16_t>(HexTextToU32N(digits.substr(12, 4))),
            {}};
    HexTextToBytes(digits.substr(16), guid.Data4.data());
    return LIB_SUCCESS;
}

char* GuidToString(const Guid* guid)
{
    return guid == nullptr ? nullptr : LibStrDup(TextOf(*guid).c_str());
}

void PrintGuid(const Guid* guid)
{
    if (guid != nullptr)
        PrintGuidValue(*guid);
}

void PrintGuidValue(Guid guid)
{
    LibPrintf("%s\n", TextOf(guid).c_str());
}
