// Keys and values of an INI text that is held in memory.
#include "app/config/ini_reader.h"

#include "CommFunc/common.h"
#include "CommFunc/files.h"
#include "app/report/log.h"
#include "lib/file.h"
#include "lib/text.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr size_t kNone = std::string_view::npos;
constexpr size_t kMaxLineLength = 1023;
constexpr size_t kMaxDataTypes = 10;
constexpr std::string_view kBlanks = " \t";

PassingData g_PassingData;

std::string_view Trim(std::string_view text, std::string_view front, std::string_view back)
{
    text.remove_prefix(std::min(text.find_first_not_of(front), text.size()));
    return text.substr(0, text.find_last_not_of(back) + 1);
}

// Walks the lines that count: trimmed, and neither empty nor a comment. They point into the text.
class IniLines {
public:
    explicit IniLines(std::string_view text) : rest_(text) {}

    std::optional<std::string_view> Next()
    {
        while (!rest_.empty()) {
            std::string_view line;
            if (ReadIniLine(rest_, line) != INI_LINE_COMPLETE)
                rest_ = {};
            line = TrimIniLine(line);
            if (!line.empty() && !line.starts_with(';'))
                return line;
        }
        return std::nullopt;
    }

    std::optional<std::string_view> NextSectionName()
    {
        while (const auto line = Next())
            if (line->starts_with('['))
                return GetIniSectionName(*line);
        return std::nullopt;
    }

private:
    std::string_view rest_;
};

// Takes the first piece of a key line, the key name, off its front. Key names hold no blanks.
std::string_view TakeKeyName(std::string_view& keyLine)
{
    constexpr std::string_view kKeyEnds = " =\t";
    keyLine.remove_prefix(std::min(keyLine.find_first_not_of(kKeyEnds), keyLine.size()));
    const std::string_view key = keyLine.substr(0, keyLine.find_first_of(kKeyEnds));
    keyLine.remove_prefix(key.size());
    return key;
}

// The lines of a key in the first section of that name.
std::vector<std::string_view> FindKeyLines(std::string_view section, std::string_view key,
                                           std::string_view text)
{
    IniLines lines(text);
    auto name = lines.NextSectionName();
    while (name && !EqualNoCase(*name, section))
        name = lines.NextSectionName();

    std::vector<std::string_view> found;
    for (auto line = lines.Next(); line && !line->starts_with('['); line = lines.Next()) {
        std::string_view rest = *line;
        if (EqualNoCase(TakeKeyName(rest), key))
            found.push_back(*line);
    }
    return found;
}

// The value follows the first "=" after the key, which itself may stand behind "=" characters:
// "=KEY=5" reads 5.
std::string_view ValueOf(std::string_view keyLine)
{
    TakeKeyName(keyLine);
    keyLine.remove_prefix(std::min(keyLine.find('='), keyLine.size()));
    return TakeToken(keyLine, "=\t");
}

// What stands before and after the first comma.
std::pair<std::string_view, std::string_view> SplitAtComma(std::string_view value)
{
    const size_t comma = value.find(',');
    return {value.substr(0, comma), comma == kNone ? "" : value.substr(comma + 1)};
}

bool IsDataType(uint32_t type)
{
    constexpr uint32_t kSettingsOnlyType = 1; // no option can name it
    return type == kSettingsOnlyType || IsCustomizeDataType(type);
}

bool HasRoom(const std::string& list, std::string_view entry)
{
    constexpr size_t kBrackets = 2;
    return list.size() + entry.size() + kBrackets < kPassingListSize;
}

void AppendEntry(std::string& list, std::string_view entry)
{
    list.append("[").append(entry).append("]");
}

} // namespace

IniLineStatus ReadIniLine(std::string_view& text, std::string_view& line)
{
    size_t length = 0;
    while (length < text.size() && text[length] != '\0' && text[length] != '\r' &&
           text[length] != '\n')
        ++length;
    const size_t withoutLineEnd = length;
    while (length < text.size() && text[length] == '\r')
        ++length;
    if (length < text.size() && text[length] == '\n')
        ++length;

    line = text.substr(0, std::min(length, kMaxLineLength));
    text.remove_prefix(line.size());
    if (length > kMaxLineLength)
        return INI_LINE_TOO_LONG;
    return length == withoutLineEnd ? INI_LINE_TEXT_ENDED : INI_LINE_COMPLETE;
}

std::string_view TrimIniLine(std::string_view line)
{
    return Trim(line, kBlanks, " \t\r\n");
}

std::string_view GetIniSectionName(std::string_view line)
{
    const size_t open = line.find('[');
    const size_t close = line.find(']');
    return close == kNone || close < open ? "" : line.substr(open + 1, close - open - 1);
}

std::optional<std::string> GetPrivateProfileString_KVT(std::string_view section,
                                                       std::string_view key, std::string_view text,
                                                       bool record)
{
    for (const std::string_view line : FindKeyLines(section, key, text)) {
        const std::string_view value = ValueOf(line);
        if (value.empty())
            continue;
        if (record)
            SetPlatformIniPassingData(section, key, value);
        return std::string(value);
    }
    return std::nullopt;
}

int32_t GetPrivateProfileInt_KVT(std::string_view section, std::string_view key, int32_t fallback,
                                 std::string_view text, bool record)
{
    const auto value = GetPrivateProfileString_KVT(section, key, text, record);
    return value ? DecStrToInt(*value) : fallback;
}

uint32_t GetPrivateProfileHex_KVT(std::string_view section, std::string_view key, uint32_t fallback,
                                  std::string_view text, bool record)
{
    const auto value = GetPrivateProfileString_KVT(section, key, text, record);
    if (!value)
        return fallback;
    // What strtoul gives where a long has 32 bits.
    const long long number = std::strtoll(value->c_str(), nullptr, 16);
    return static_cast<uint32_t>(std::min<long long>(number, UINT32_MAX));
}

int32_t GetPrivateProfileRetCode_KVT(std::string_view section, std::string_view key,
                                     int32_t fallback, std::string_view text, bool record)
{
    const auto value = GetPrivateProfileString_KVT(section, key, text, record);
    if (!value)
        return fallback;
    const auto [before, after] = SplitAtComma(*value);
    return DecStrToInt(after.empty() ? before : after);
}

std::optional<std::string> GetPrivateProfileDataTypes_KVT(std::string_view section,
                                                          std::string_view key,
                                                          std::vector<uint32_t>& types,
                                                          std::string_view text, bool record)
{
    auto value = GetPrivateProfileString_KVT(section, key, text, record);
    if (!value)
        return std::nullopt;
    for (const std::string_view piece : SplitTokens(*value, ",")) {
        const auto type = static_cast<uint32_t>(DecStrToInt(piece));
        if (IsDataType(type) && types.size() < kMaxDataTypes)
            types.push_back(type);
    }
    return value;
}

std::pair<uint32_t, uint32_t> GetPrivateProfileHexPair_KVT(std::string_view section,
                                                           std::string_view key, uint32_t fallback,
                                                           std::string_view text, bool record)
{
    const auto value = GetPrivateProfileString_KVT(section, key, text, record);
    if (!value)
        return {fallback, fallback};
    const auto [before, after] = SplitAtComma(*value);
    return {HexStrToUint(before), after.empty() ? fallback : HexStrToUint(after)};
}

void GetPrivateProfileStrPair_KVT(std::string_view section, std::string_view key,
                                  std::string& first, std::string& second, std::string_view text,
                                  bool record)
{
    const std::string value = GetPrivateProfileString_KVT(section, key, text, record).value_or("");
    const auto [before, after] = SplitAtComma(value);
    if (!after.empty()) {
        first = before;
        second = after;
    }
}

bool IsIniSectionExist(std::string_view section, std::string_view text)
{
    IniLines lines(text);
    while (const auto name = lines.NextSectionName())
        if (StartsWithNoCase(section, *name))
            return true;
    return false;
}

const PassingData& GetPassingData()
{
    return g_PassingData;
}

void ClearPassingData()
{
    g_PassingData = {};
}

void SetPlatformIniPassingData(std::string_view section, std::string_view key,
                               std::string_view value)
{
    const LogScope log("SetPlatformIniPassingData");
    WriteLog("pcAppName: %s, pcKeyName: %s, pcValue: %s\n", std::string(section).c_str(),
             std::string(key).c_str(), std::string(value).c_str());

    PassingData& lists = g_PassingData;
    if (HasRoom(lists.sections, section) && HasRoom(lists.keys, key) &&
        HasRoom(lists.values, value)) {
        AppendEntry(lists.sections, section);
        AppendEntry(lists.keys, key);
        AppendEntry(lists.values, value);
    }
}

std::string_view TrimSpaceAndQuote(std::string_view text)
{
    const std::string_view trimmed = Trim(text, kBlanks, kBlanks);
    if (trimmed.empty())
        return text.substr(0, 1);
    if (trimmed.size() >= 2 && trimmed.starts_with('"') && trimmed.ends_with('"'))
        return trimmed.substr(1, trimmed.size() - 2);
    return trimmed;
}

uint32_t IniHexStrToUint(std::string_view text)
{
    // An "X" is part of the prefix here, and never a digit.
    return HexStrToUint(ToLowerCopy(text));
}

std::vector<std::string> SplitIniFields(std::string_view text)
{
    constexpr size_t kFieldCount = 4;
    std::vector<std::string> fields(kFieldCount);
    size_t place = 0;
    for (const std::string_view piece : SplitTokens(text, ",\r\n\t")) {
        fields[place].append(fields[place].empty() ? "" : ",").append(piece);
        place = std::min(place + 1, fields.size() - 1);
    }
    for (std::string& field : fields)
        field = std::string(TrimSpaceAndQuote(field));
    return fields;
}

ByteVector IniHexTextToBytes(std::string_view text)
{
    // Of a longer piece only the first 15 characters are read.
    constexpr size_t kMaxPieceLength = 15;
    ByteVector bytes;
    for (const std::string_view piece : SplitTokens(text, " \r\n\t"))
        bytes.push_back(static_cast<uint8_t>(IniHexStrToUint(piece.substr(0, kMaxPieceLength))));
    return bytes;
}

std::string_view GetPlatformIniName()
{
    return "platform.ini";
}

bool ReadWholeFile(const std::string& path, HeapBlock& out)
{
    File file(path, "rb");
    const std::optional<uint32_t> size = file ? file.Size() : std::nullopt;
    if (size && out.Allocate(*size) && file.Read(out.Bytes()))
        return true;
    out.Free();
    return false;
}

bool WritePrivateProfileString_KVT(std::string_view section, std::string_view key,
                                   std::string_view value, const std::string& path)
{
    HeapBlock file;
    if (value.find_first_of("\r\n") != kNone || !ReadFileReportErrors(path, file))
        return false;
    const std::string_view oldText = AsText(file.Bytes());
    const std::vector<std::string_view> lines = FindKeyLines(section, key, oldText);
    if (lines.empty())
        return false;

    std::string newText(oldText);
    newText.replace(static_cast<size_t>(lines[0].data() - oldText.data()), lines[0].size(),
                    std::string(key).append("=").append(value));
    return SaveFile(path, AsBytes(newText));
}

bool WriteIniKeyValue(std::string_view section, std::string_view key, std::string_view value,
                      const std::string& path)
{
    return WritePrivateProfileString_KVT(section, key, value, path);
}
