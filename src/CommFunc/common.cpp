// Small routines that the whole tool shares.
#include "CommFunc/common.h"

#include "app/report/console.h"
#include "app/report/log.h"
#include "app/report/messages.h"
#include "lib/hex_text.h"
#include "lib/text.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint32_t kSmallestCodedSize = 64 * kKilobyte;
constexpr uint8_t kHighestSizeCode = 9;

std::optional<uint32_t> HexDigit(char c)
{
    int value = 0;
    if (!HexDigitValue(c, value))
        return std::nullopt;
    return value;
}

std::string_view SkipAny(std::string_view text, std::string_view characters)
{
    return text.substr(std::min(text.find_first_not_of(characters), text.size()));
}

std::string_view SkipHexPrefix(std::string_view text)
{
    text = SkipAny(text, " \t");
    return StartsWithNoCase(text, "0x") ? text.substr(2) : text;
}

bool StartsWithHexDigits(std::string_view text, size_t count)
{
    return text.size() >= count && std::ranges::all_of(text.substr(0, count), [](char c) {
               return HexDigit(c).has_value();
           });
}

constexpr std::array<size_t, 5> kGuidPartDigits = {8, 4, 4, 4, 12};
constexpr size_t kFirstPairedPart = 3;

// The number that a bad GUID text is reported with: the place, counted from 0, of the first part
// that is missing or of a part of pairs too short for its bytes. An empty text counts as one whose
// second part is missing. The three numbers before the pairs are read at any length.
std::optional<size_t> FindBadGuidPart(std::span<const std::string_view> parts)
{
    if (parts.size() < kGuidPartDigits.size())
        return std::max<size_t>(parts.size(), 1);
    for (size_t i = kFirstPairedPart; i < kGuidPartDigits.size(); ++i)
        if (parts[i].size() < kGuidPartDigits[i])
            return i;
    return std::nullopt;
}

// A 16-bit text reads as an 8-bit text of one character.
bool IsWideText(ByteView buffer)
{
    return ReadU8(buffer, 0) != 0 && ReadU8(buffer, 1) == 0;
}

} // namespace

void* AllocZeroMem(size_t size)
{
    return std::calloc(std::max<size_t>(size, 1), 1);
}

void* MemAlloc(size_t size)
{
    return std::malloc(std::max<size_t>(size, 1));
}

void FreeMem(void** block)
{
    if (block == nullptr)
        return;
    std::free(*block);
    *block = nullptr;
}

void* ReallocZeroMem(void** block, size_t* size, size_t neededSize)
{
    if (*size < neededSize) {
        FreeMem(block);
        *block = AllocZeroMem(neededSize);
        *size = *block != nullptr ? neededSize : 0;
    }
    return *block;
}

uint32_t HexStrToUint(std::string_view text)
{
    uint32_t value = 0;
    for (const char c : SkipHexPrefix(text)) {
        const std::optional<uint32_t> digit = HexDigit(c == 'X' ? 'F' : c);
        if (!digit)
            break;
        value = value << 4 | *digit;
    }
    return value;
}

std::optional<uint32_t> ParseHexNumber(std::string_view text)
{
    constexpr size_t kMaxDigits = 8;
    const std::string_view digits = SkipHexPrefix(text);
    if (digits.empty() || !StartsWithHexDigits(digits, digits.size()) ||
        SkipAny(digits, "0").size() > kMaxDigits)
        return std::nullopt;
    return HexStrToUint(digits);
}

int32_t DecStrToInt(std::string_view text)
{
    const long long value = std::strtoll(std::string(text).c_str(), nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

bool IsValueInRange(uint32_t value, uint32_t upper, uint32_t lower)
{
    return lower <= value && value <= upper;
}

uint32_t SizeCodeToBytes(uint8_t code)
{
    return code <= kHighestSizeCode ? kSmallestCodedSize << code : 0;
}

uint8_t BytesToSizeCode(uint32_t bytes)
{
    // The highest code is understood but never sent.
    for (uint8_t code = 0; code < kHighestSizeCode; ++code)
        if (SizeCodeToBytes(code) == bytes)
            return code;
    return kNoSizeCode;
}

std::optional<Guid> GuidStringToStructure(std::string_view text)
{
    const std::vector<std::string_view> parts = SplitTokens(text, "-");
    if (const std::optional<size_t> bad = FindBadGuidPart(parts)) {
        ShowMessage(MESSAGE_GUID_ARG_FORMAT_INCORRECT, " (%d)", static_cast<int>(*bad));
        return std::nullopt;
    }

    Guid guid{HexStrToUint(parts[0]),
              static_cast<uint16_t>(HexStrToUint(parts[1])),
              static_cast<uint16_t>(HexStrToUint(parts[2])),
              {}};
    const std::string pairs = std::string(parts[3].substr(0, kGuidPartDigits[3])).append(parts[4]);
    for (size_t i = 0; i < guid.Data4.size(); ++i)
        guid.Data4[i] = static_cast<uint8_t>(HexStrToUint(pairs.substr(2 * i, 2)));

    WriteLog("GUID input Info.\n");
    WriteLog("GUID 1: %X  GUID 2: %X\n", guid.Data1, guid.Data2);
    WriteLog("GUID 3: %X\n", guid.Data3);
    return guid;
}

std::string UnicodeToAscii(ByteView buffer)
{
    if (!IsWideText(buffer))
        return ReadText(buffer, 0);

    std::string text;
    for (size_t i = 0; ReadU8(buffer, i) != 0 || ReadU8(buffer, i + 1) != 0; ++i)
        if (buffer[i] != 0)
            text += static_cast<char>(buffer[i]);
    return text;
}

size_t UnicodeToAsciiInPlace(ByteSpan buffer)
{
    const std::string text = UnicodeToAscii(buffer);
    if (IsWideText(buffer)) {
        std::ranges::fill(buffer, 0);
        WriteTag(buffer, 0, text);
    }
    return text.size();
}

void ReplaceChar(std::string& text, char from, char to)
{
    std::ranges::replace(text, from, to);
}

std::string ToDosPath(std::string_view path)
{
    std::string dosPath(path);
    ReplaceChar(dosPath, '/', '\\');
    return dosPath;
}

void RemoveLeadingChars(std::string& text, size_t count)
{
    text.erase(0, count);
}

size_t ReplaceSubString(std::string& text, std::string_view pattern, std::string_view replacement,
                        bool all)
{
    if (pattern.empty())
        return 0;
    size_t count = 0;
    for (size_t at = text.find(pattern); at != std::string::npos && (all || count == 0);
         at = text.find(pattern, at + replacement.size())) {
        text.replace(at, pattern.size(), replacement);
        ++count;
    }
    return count;
}

bool IsEmptyString(const char* text)
{
    return text == nullptr || *text == '\0';
}

SplitResult SplitString(std::string_view text, char separator)
{
    return {SplitTokens(text, {&separator, 1}),
            static_cast<size_t>(std::ranges::count(text, separator)) + 1};
}

std::string TrimQuoteStr(std::string_view value)
{
    const LogScope log("TrimQuoteStr");
    if (!value.starts_with('"'))
        return std::string(value);

    value.remove_prefix(1);
    std::string inside(value.ends_with('"') ? value.substr(0, value.size() - 1) : "");
    Print("Variable name is %s\n", inside.c_str());
    return inside;
}

bool IsCustomizeDataType(uint32_t type)
{
    constexpr uint32_t kLowestType = 0x4;
    constexpr uint32_t kHighestType = 0xC;
    return IsValueInRange(type, kHighestType, kLowestType);
}

bool ParseExtraDataArg(std::string_view token, uint8_t& type, CustomizeDataFormat& format)
{
    constexpr size_t kTypePosition = 4; // after the sign and "edt"
    constexpr std::pair<std::string_view, CustomizeDataFormat> kFormats[] = {
        {"f:", CUSTOMIZE_FORMAT_FILE},
        {"s:", CUSTOMIZE_FORMAT_STRING},
        {"w:", CUSTOMIZE_FORMAT_WORD},
        {"dw:", CUSTOMIZE_FORMAT_DWORD},
    };

    if (token.size() <= kTypePosition)
        return false;
    const uint32_t digit = HexDigit(token[kTypePosition]).value_or(0);
    if (!IsCustomizeDataType(digit))
        return false;
    for (const auto& [letters, meaning] : kFormats) {
        if (StartsWithNoCase(token.substr(kTypePosition + 1), letters)) {
            type = static_cast<uint8_t>(digit);
            format = meaning;
            return true;
        }
    }
    return false;
}

std::optional<OsPowerStatus> GetOsPowerStatus()
{
    return std::nullopt;
}

bool WriteCapsuleToEsp(ByteView /*capsule*/, std::string_view /*path*/)
{
    return false;
}

bool LockMouseKeyboard(InputLock /*mode*/)
{
    return true;
}

void AfterIniHook() {}

void BeforeExitHook() {}
