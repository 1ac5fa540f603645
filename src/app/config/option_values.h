// The forms that the value of an option can take.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

inline bool HasOptionSign(std::string_view token)
{
    return token.starts_with('-') || token.starts_with('/');
}

// Compares `count` characters without regard to case; one more than the literal has asks for its
// end as well.
bool IsStringMatch(std::string_view text, std::string_view literal, size_t count);
// What follows the first colon.
std::string_view GetArgStr(std::string_view token);
// That as a decimal number. Nothing when it is longer than nine characters.
std::optional<int32_t> GetArgNum(std::string_view token);
// Up to five hexadecimal numbers between commas.
std::vector<uint32_t> GetArgMultiNumber(std::string_view text);
// Four hexadecimal bytes between hyphens.
std::optional<std::array<uint8_t, 4>> GetArgHexBytes(std::string_view text);

struct FixedRange {
    uint32_t offset;
    uint32_t size;
    uint32_t address;
};
// "offset,size,address". Offset and size may be empty, and with the size the address too.
std::optional<FixedRange> GetArgInCSV(std::string_view text);
