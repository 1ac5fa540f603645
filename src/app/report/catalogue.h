// The built-in messages and titles. The rest of the tool reaches them through messages.h.
#pragma once

#include "app/report/messages.h"

enum TitleNumber : uint32_t { TITLE_WARNING = 0, TITLE_ERROR = 1, TITLE_INFORMATION = 2 };

inline constexpr uint32_t kTitleCount = 256;

struct MessageRecord {
    MessageId id;
    const char* key; // its section in msg_eng.ini
    const char* text;
    MessageType type = SHOW_AS_ERROR;
    TitleNumber title = TITLE_ERROR;
};

// Null for a number outside the catalogue.
const MessageRecord* BuiltInMessage(int number);
std::string_view BuiltInTitle(uint32_t number);
