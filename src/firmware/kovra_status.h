// The status byte that the firmware leaves in AL.
#pragma once

#include <cstdint>

enum KovraStatus : uint8_t {
    KOVRA_SUCCESS = 0x00,
    KOVRA_ACCESS_PROHIBITED = 0x01,
    KOVRA_BUFFER_TOO_SMALL = 0x02,
    KOVRA_RECORD_NOT_SUPPORTED = 0x03, // 52h
    KOVRA_VARIABLE_NOT_FOUND = 0x10,
    KOVRA_WRONG_BUFFER_FORMAT = 0x11,
    KOVRA_CHECKSUM_FAILED = 0x12,
    KOVRA_TABLE_REVISION_UNSUPPORTED = 0x13,
    KOVRA_VARIABLE_ACCESS_ERROR = 0x14,
    KOVRA_PERMISSION_DENIED = 0x20, // from 4Ch: accepted, and the flash is pending
    KOVRA_UNKNOWN_ROM_MAP = 0x22,
    KOVRA_UNKNOWN_FLASH_PART = 0x23,
    KOVRA_READ_FAILED = 0x24,
    KOVRA_WRITE_FAILED = 0x25,
    KOVRA_ERASE_FAILED = 0x26,
    KOVRA_CANNOT_SKIP_MODULE_CHECK = 0x27,
    KOVRA_NEXT_BLOCK = 0x28,    // 1Bh
    KOVRA_BLOCK_SKIPPED = 0x29, // 15h and 51h
    KOVRA_ME_LOCKED = 0x2A,     // 14h
    // Also the default command value, which is what AL keeps when no handler answers.
    KOVRA_FUN_NOT_SUPPORTED = 0xEF,
};
