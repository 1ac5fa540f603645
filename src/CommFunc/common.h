// Small routines that the whole tool shares: memory, text, numbers, size codes and hooks.
#pragma once

#include "lib/bytes.h"
#include "lib/guid.h"

// Memory. Null when the heap is exhausted. For a block with an owner, see HeapBlock.

void* AllocZeroMem(size_t size);
void* MemAlloc(size_t size);
// Frees the block and nulls the pointer.
void FreeMem(void** block);
// Swaps a block that is too small for a new zero-filled one; the contents are not kept.
void* ReallocZeroMem(void** block, size_t* size, size_t neededSize);

// Numbers

// Lenient: stops at the first other character, takes "X" for "F", and wraps.
uint32_t HexStrToUint(std::string_view text);
// Strict: blanks, an optional "0x", and then nothing but the digits of a 32-bit number.
std::optional<uint32_t> ParseHexNumber(std::string_view text);
// As atoi, but a number beyond the range gives the range's end.
int32_t DecStrToInt(std::string_view text);
// Both bounds belong to the range.
bool IsValueInRange(uint32_t value, uint32_t upper, uint32_t lower);

// Code n stands for 64 KB << n.
inline constexpr uint8_t kNoSizeCode = 0xFF;
// 0 for a code above 9.
uint32_t SizeCodeToBytes(uint8_t code);
// Knows the sizes up to 16 MB.
uint8_t BytesToSizeCode(uint32_t bytes);

// Text

// Five parts joined by "-": three hexadecimal numbers, then two and six pairs of digits. A missing
// part, or too few pairs, shows a message.
std::optional<Guid> GuidStringToStructure(std::string_view text);
// Narrows a 16-bit text and leaves an 8-bit text as it is. Gives the length.
size_t UnicodeToAsciiInPlace(ByteSpan buffer);
std::string UnicodeToAscii(ByteView buffer);
void ReplaceChar(std::string& text, char from, char to);
// With backslashes in place of slashes.
std::string ToDosPath(std::string_view path);
void RemoveLeadingChars(std::string& text, size_t count);
// Gives the number of replacements.
size_t ReplaceSubString(std::string& text, std::string_view pattern, std::string_view replacement,
                        bool all);
bool IsEmptyString(const char* text);

struct SplitResult {
    std::vector<std::string_view> parts; // without the empty ones
    size_t count;                        // with them
};
SplitResult SplitString(std::string_view text, char separator);

// Option values

// Takes a quoted value out of its quotes and shows it. An unclosed quote gives the empty text.
std::string TrimQuoteStr(std::string_view value);

enum CustomizeDataFormat : uint8_t {
    CUSTOMIZE_FORMAT_FILE = 1,
    CUSTOMIZE_FORMAT_STRING = 2,
    CUSTOMIZE_FORMAT_WORD = 3,
    CUSTOMIZE_FORMAT_DWORD = 4,
};
// The types that -EDT can write.
bool IsCustomizeDataType(uint32_t type);
// The type and the format of a token such as -edt4f:logo.jpg.
bool ParseExtraDataArg(std::string_view token, uint8_t& type, CustomizeDataFormat& format);

// Services of an operating system, which DOS lacks

struct OsPowerStatus {
    bool acConnected;
    bool batteryPresent;
    uint8_t batteryPercent;
};
std::optional<OsPowerStatus> GetOsPowerStatus();
bool WriteCapsuleToEsp(ByteView capsule, std::string_view path);

enum InputLock { LOCK_INPUT = 0, UNLOCK_INPUT = 1 };
bool LockMouseKeyboard(InputLock mode);

void AfterIniHook();
void BeforeExitHook();
