// The printers of the message catalogue, and the catalogue in force.
//
// A catalogue text may come from a file, so it never reaches printf. It may use the conversions of
// the built-in text, in their order; "%%" is one percent sign, and all else prints as it stands.
#pragma once

#include "app/report/message_ids.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

enum MessageType : int32_t {
    SHOW_AS_WARNING = 0,     // title and text centred; not in quiet mode
    SHOW_AS_ERROR = 1,       // "title: text"
    SHOW_AS_INFORMATION = 2, // as a warning
    SHOW_AS_PLAIN = 3,       // the text alone
};

// Builds the catalogue in force from a msg_eng.ini text, which may be empty.
void LoadMessageIni(std::string_view text);
void ExpandNewlineEscapes(std::string& text);

// The text as it prints.
std::string GetMessageText(MessageId id);
MessageType GetMessageType(MessageId id);
std::string GetMessageTitle(MessageId id);

void ShowMessage(MessageId id);
// The arguments belong to the detail alone.
[[gnu::format(printf, 2, 3)]] void ShowMessage(MessageId id, const char* detailFormat, ...);
// With the detail (path="...").
void ShowPathMessage(MessageId id, std::string_view path);
// For the texts that hold numeric conversions.
void ShowMessageWithValues(MessageId id, std::span<const uint32_t> values);
void ShowMessageWithValues(MessageId id, std::initializer_list<uint32_t> values);

// For the texts that hold named placeholders.
struct MessageField {
    std::string_view placeholder;
    uint32_t value;
};
void ShowMessageWithFields(MessageId id, std::initializer_list<MessageField> fields);

// A fixed prefix for the message's type stands in place of the title.
void ShowMessageWithPrefix(MessageId id);
[[gnu::format(printf, 2, 3)]] void ShowMessageWithPrefix(MessageId id, const char* detailFormat,
                                                         ...);
void PrintByMessageType(MessageId id, std::string_view text);
