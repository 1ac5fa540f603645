// The catalogue in force, and its printers.
#include "app/report/messages.h"

#include "CommFunc/common.h"
#include "app/config/ini_reader.h"
#include "app/report/catalogue.h"
#include "app/report/console.h"
#include "lib/runtime.h"
#include "lib/text.h"

#include <cstdlib>

namespace {

struct MessageEntry {
    MessageType type;
    std::string text;
    uint32_t title;
};

// Both are empty until the catalogue is loaded.
std::vector<MessageEntry> g_Messages;
std::vector<std::string> g_Titles;

std::string ReadMessageText(std::string_view ini, std::string_view section, std::string_view key,
                            std::string_view builtIn)
{
    const std::optional<std::string> value = GetPrivateProfileString_KVT(section, key, ini);
    if (!value)
        return std::string(builtIn);
    std::string text(TrimSpaceAndQuote(*value));
    ExpandNewlineEscapes(text);
    return text;
}

// The value is "Title" and a hexadecimal number as strtol reads it, so that blanks, a sign and
// "0x" may come first; its first five characters are passed over whatever they are, and no digits
// at all read as 0. A value too short for that, or one that names no title, counts as absent.
uint32_t ReadTitleNumber(std::string_view ini, const MessageRecord& record)
{
    constexpr std::string_view kKey = "Title";
    const std::optional<std::string> value = GetPrivateProfileString_KVT(record.key, kKey, ini);
    const std::string_view trimmed = value ? TrimSpaceAndQuote(*value) : "";
    if (trimmed.size() < kKey.size())
        return record.title;
    const long long number =
        std::strtoll(std::string(trimmed.substr(kKey.size())).c_str(), nullptr, 16);
    return number >= 0 && number < kTitleCount ? static_cast<uint32_t>(number)
                                               : static_cast<uint32_t>(record.title);
}

MessageEntry EntryInForce(MessageId id)
{
    const MessageRecord* record = BuiltInMessage(id);
    if (record == nullptr)
        return {SHOW_AS_WARNING, "", kTitleCount};
    if (g_Messages.empty())
        return {record->type, record->text, record->title};
    return g_Messages[id];
}

// The numeric conversions of a built-in text, such as "%X" and "%02X", in their order.
std::vector<std::string> BuiltInConversions(MessageId id)
{
    const MessageRecord* record = BuiltInMessage(id);
    const std::string_view text = record != nullptr ? record->text : "";

    std::vector<std::string> conversions;
    for (size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', at + 1)) {
        const size_t letter = text.find_first_not_of("0123456789", at + 1);
        if (letter != std::string_view::npos && (text[letter] == 'X' || text[letter] == 'x'))
            conversions.emplace_back(text.substr(at, letter + 1 - at));
    }
    return conversions;
}

// Only a conversion out of the built-in text is ever handed to the formatter.
std::string FillIn(MessageId id, std::string_view text, std::span<const uint32_t> values = {})
{
    const std::vector<std::string> conversions = BuiltInConversions(id);
    const size_t count = std::min(conversions.size(), values.size());

    std::string line;
    for (size_t next = 0; !text.empty();) {
        if (next < count && text.starts_with(conversions[next])) {
            line += Format(conversions[next].c_str(), static_cast<unsigned>(values[next]));
            text.remove_prefix(conversions[next++].size());
        } else {
            line += text.front();
            text.remove_prefix(text.starts_with("%%") ? 2 : 1);
        }
    }
    return line;
}

void PrintMessage(MessageId id, const std::string& text, const std::string& detail = "")
{
    const std::string line = text + ' ' + detail;
    switch (GetMessageType(id)) {
    case SHOW_AS_ERROR:
        LibPrintf("%s: %s\n", GetMessageTitle(id).c_str(), line.c_str());
        break;
    case SHOW_AS_PLAIN:
        LibPrintf("%s\n", line.c_str());
        break;
    default:
        PrintCentered("%s", GetMessageTitle(id).c_str());
        PrintCentered("%s", line.c_str());
    }
}

} // namespace

void LoadMessageIni(std::string_view text)
{
    g_Messages.clear();
    for (int number = 0; number < kMessageCount; ++number) {
        const MessageRecord& record = *BuiltInMessage(number);
        const int32_t type = GetPrivateProfileInt_KVT(record.key, "Type", record.type, text);
        g_Messages.push_back({static_cast<MessageType>(type),
                              ReadMessageText(text, record.key, "Message", record.text),
                              ReadTitleNumber(text, record)});
    }

    g_Titles.clear();
    for (uint32_t number = 0; number < kTitleCount; ++number)
        g_Titles.push_back(ReadMessageText(text, "TitleStringTable", Format("Title%03X", number),
                                           BuiltInTitle(number)));
}

void ExpandNewlineEscapes(std::string& text)
{
    ReplaceSubString(text, "\\n", "\r\n", true);
}

std::string GetMessageText(MessageId id)
{
    return FillIn(id, EntryInForce(id).text);
}

MessageType GetMessageType(MessageId id)
{
    return EntryInForce(id).type;
}

std::string GetMessageTitle(MessageId id)
{
    const uint32_t number = EntryInForce(id).title;
    return number < g_Titles.size() ? g_Titles[number] : std::string(BuiltInTitle(number));
}

void ShowMessage(MessageId id)
{
    PrintMessage(id, GetMessageText(id));
}

void ShowMessage(MessageId id, const char* detailFormat, ...)
{
    va_list arguments;
    va_start(arguments, detailFormat);
    PrintMessage(id, GetMessageText(id), FormatV(detailFormat, arguments));
    va_end(arguments);
}

void ShowPathMessage(MessageId id, std::string_view path)
{
    ShowMessage(id, " (path=\"%s\")", std::string(path).c_str());
}

void ShowMessageWithValues(MessageId id, std::span<const uint32_t> values)
{
    PrintMessage(id, FillIn(id, EntryInForce(id).text, values));
}

void ShowMessageWithValues(MessageId id, std::initializer_list<uint32_t> values)
{
    ShowMessageWithValues(id, std::span(values.begin(), values.size()));
}

void ShowMessageWithFields(MessageId id, std::initializer_list<MessageField> fields)
{
    std::string text = EntryInForce(id).text;
    for (const MessageField& field : fields)
        ReplaceSubString(text, field.placeholder, std::to_string(field.value), true);
    PrintMessage(id, FillIn(id, text));
}

void ShowMessageWithPrefix(MessageId id)
{
    PrintByMessageType(id, GetMessageText(id) + ' ');
}

void ShowMessageWithPrefix(MessageId id, const char* detailFormat, ...)
{
    va_list arguments;
    va_start(arguments, detailFormat);
    PrintByMessageType(id, GetMessageText(id) + ' ' + FormatV(detailFormat, arguments));
    va_end(arguments);
}

void PrintByMessageType(MessageId id, std::string_view text)
{
    const std::string line(text);
    switch (GetMessageType(id)) {
    case SHOW_AS_WARNING:
        LibPrintf("Warnning: %s\n", line.c_str());
        break;
    case SHOW_AS_ERROR:
        LibPrintf("Error: %s\n", line.c_str());
        break;
    default:
        PrintCentered("%s", line.c_str());
    }
}
