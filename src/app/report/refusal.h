// Ways to say no. Each gives false, so that a check reads `return holds || Refuse(why);`.
#pragma once

#include "app/config/return_code.h"
#include "app/report/log.h"
#include "app/report/messages.h"

inline bool Refuse(MessageId message)
{
    ShowMessage(message);
    return false;
}

inline bool FailWith(InternalError error)
{
    SetReturnCodeByError(error);
    return false;
}

// For a run that stops while the flash is still untouched.
inline bool RefuseBeforeFlash(MessageId message)
{
    ShowMessage(message);
    return FailWith(ERROR_BEFORE_FLASH);
}

// The same, for an answer of firmware function `function` that cannot be trusted.
inline bool RefuseAnswerBeforeFlash(MessageId message, uint8_t function)
{
    ShowMessage(message, " (%02Xh)", function);
    return FailWith(ERROR_BEFORE_FLASH);
}

// The same, where the answer is at fault for a reason that the user can act on. The log gets the
// line as well.
inline bool RefuseAnswerBeforeFlash(MessageId message, const std::string& reason)
{
    ShowMessage(message, " (%s)", reason.c_str());
    WriteLog("%s  (%s)\n", GetMessageText(message).c_str(), reason.c_str());
    return FailWith(ERROR_BEFORE_FLASH);
}
