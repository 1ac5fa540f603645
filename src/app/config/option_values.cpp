// The forms that the value of an option can take.
#include "app/config/option_values.h"

#include "CommFunc/common.h"
#include "lib/text.h"

namespace {

std::optional<uint32_t> HexOrZero(std::string_view field)
{
    return field.empty() ? 0 : ParseHexNumber(field);
}

} // namespace

bool IsStringMatch(std::string_view text, std::string_view literal, size_t count)
{
    return EqualNoCase(text.substr(0, count), literal.substr(0, count));
}

std::string_view GetArgStr(std::string_view token)
{
    const size_t colon = token.find(':');
    return colon == std::string_view::npos ? "" : token.substr(colon + 1);
}

std::optional<int32_t> GetArgNum(std::string_view token)
{
    constexpr size_t kMaxLength = 9;
    const std::string_view value = GetArgStr(token);
    if (value.size() > kMaxLength)
        return std::nullopt;
    return DecStrToInt(value);
}

std::vector<uint32_t> GetArgMultiNumber(std::string_view text)
{
    constexpr size_t kMaxValues = 5;
    std::vector<uint32_t> values;
    for (const std::string_view piece : SplitTokens(text, ",\r\n\t"))
        if (values.size() < kMaxValues)
            values.push_back(HexStrToUint(piece));
    return values;
}

std::optional<std::array<uint8_t, 4>> GetArgHexBytes(std::string_view text)
{
    std::array<uint8_t, 4> bytes{};
    size_t count = 0;
    for (const std::string_view part : SplitTokens(text, "-")) {
        if (part.size() > 2)
            break;
        if (count == bytes.size())
            return std::nullopt;
        bytes[count++] = static_cast<uint8_t>(HexStrToUint(part));
    }
    if (count != bytes.size())
        return std::nullopt;
    return bytes;
}

std::optional<FixedRange> GetArgInCSV(std::string_view text)
{
    const size_t first = text.find(',');
    const size_t last = text.rfind(',');
    if (first == last)
        return std::nullopt;

    const std::string_view sizeField = text.substr(first + 1, last - first - 1);
    const std::string_view addressField = text.substr(last + 1);
    const auto offset = HexOrZero(text.substr(0, first));
    const auto size = HexOrZero(sizeField);
    const auto address = sizeField.empty() ? HexOrZero(addressField) : ParseHexNumber(addressField);
    if (!offset || !size || !address)
        return std::nullopt;
    return FixedRange{*offset, *size, *address};
}
