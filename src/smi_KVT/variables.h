// Functions 00h and 01h: firmware variables by their ASCII names.
#pragma once

#include "firmware/variables.h"

inline constexpr uint32_t kMaxVariableData = 8192;

// Of "SetupMode" and the other variables that UEFI defines.
inline constexpr Guid kGlobalVariableGuid = {
    0x8BE4DF61, 0x93CA, 0x11D2, {0xAA, 0x0D, 0x00, 0xE0, 0x98, 0x03, 0x2B, 0x8C}};
// Of the variables through which tool and firmware prepare a secure flash.
inline constexpr Guid kSecureFlashGuid = {
    0x382AF2BB, 0xFFFF, 0xABCD, {0xAA, 0xEE, 0xCC, 0xE0, 0x99, 0x33, 0x88, 0x77}};
inline constexpr Guid kResellerGuid = {
    0xD710A718, 0xC02A, 0x4658, {0xA0, 0xCE, 0x69, 0x82, 0x0A, 0x7E, 0x8D, 0x24}};
// Of a name that the tool does not know.
inline constexpr Guid kDefaultVariableGuid = {
    0xE656EF12, 0x1AE1, 0x41B6, {0x84, 0x02, 0x83, 0x9B, 0xA5, 0x9C, 0x58, 0xE1}};

// The one variable whose value is typed as hexadecimal digits.
inline constexpr std::string_view kUuidVariable = "Uuid";

struct VariableRequest {
    std::string_view name;
    Guid guid;
    uint32_t capacity;        // a longer variable fails with KOVRA_BUFFER_TOO_SMALL
    bool report = false;      // a failure is shown
    uint32_t firstLength = 0; // what the first call asks for
};

// Gives the status. On success the data is the whole variable; otherwise it is empty.
int SMI_VariableRead(const VariableRequest& request, ByteVector& data);
// Empty data erases the variable. Each of the three writes reports its failure.
bool SMI_VariableWrite(std::string_view name, const Guid& guid, ByteView data);
bool SMI_VariableWriteNoGUID(std::string_view name, ByteView data);
// Writes or erases the variable as the options say.
bool SMI_VariableWriteNG(std::string_view name);

// Only a variable that the user named takes its GUID from the options: the tool's own reads and
// writes name theirs. A required size of 0 is not checked.
std::optional<Guid> GetUserVariableGuid(std::string_view name, uint32_t requiredSize = 0);
std::optional<Guid> GetVariableGuidByName(std::string_view name, uint32_t requiredSize);
std::optional<Guid> GuidTextToGuid(std::string_view text);

// UTF-16LE with its terminator; nothing at all for an empty text.
ByteVector AsciiToUnicodeName(std::string_view text);
// Exactly that many pairs of hexadecimal digits.
std::optional<ByteVector> ParseHexBytes(std::string_view text, size_t count);
std::optional<ByteVector> ParseUuidText(std::string_view text);

// Whether the variable "DcsFlashType" can be read.
bool CheckDcsFlashType();
