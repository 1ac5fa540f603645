// The exit status: the first outcome that is reported decides it, as platform.ini maps it.
#pragma once

enum InternalError {
    ERROR_FILE_NOT_FOUND = 3,
    ERROR_BEFORE_FLASH = 4,
    ERROR_WRITE_ROM = 5,
    ERROR_WRITE_EC = 6,
    ERROR_WRITE_EXTRA_DATA = 7,
    ERROR_BATTERY_NOT_CONNECT = 8,
    ERROR_BATTERY_CAPACITY = 9,
    OUTCOME_SUCCESSFUL = 32,
    ERROR_MODEL_CHECK = 33,
    ERROR_AC_NOT_CONNECT = 34,
    ERROR_USER_CONFIRM_CANCEL = 35,
    ERROR_LOAD_DRIVER = 36,
    OUTCOME_NEED_REBOOT = 37,
    ERROR_USER_EXIT = 38,
    ERROR_SAME_VERSION = 39,
};

// Also the exit status of a failure that has no code of its own.
inline constexpr int kReturnCodeUnset = 1;

void InitReturnCode();
int GetReturnCode();
// These two change the code only while it is unset.
void SetReturnCodeByError(InternalError error);
void SetReturnCode(int code);
int MapErrorToReturnCode(InternalError error);
