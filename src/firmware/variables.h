// The library's routines for firmware variables, and for records of the variable store.
#pragma once

#include "firmware/calls.h"

inline constexpr Guid kSetupGuid = {
    0xA04A27F4, 0xDF00, 0x4D42, {0xB5, 0x52, 0x39, 0x51, 0x13, 0x02, 0x11, 0x3D}};

// Non-volatile, and visible both at boot and at run time.
inline constexpr uint32_t kDefaultVariableAttributes = 7;

// These give the firmware's status, as the buffered calls do.

int ReadVariableRaw(std::u16string_view name, const Guid& guid, uint32_t& length, ByteSpan data);
// Finds the length by itself. On success the data is the whole variable; otherwise it is empty.
int ReadVariableAlloc(std::u16string_view name, const Guid& guid, ByteVector& data);
int ReadVariableByName(std::string_view name, const Guid& guid, ByteVector& data);
int WriteVariableEx(std::u16string_view name, const Guid& guid, uint32_t attributes, ByteView data);
int WriteVariableByName(std::string_view name, const Guid& guid, ByteView data);

// True when both values are set, or else when the variable "SecureBootEnforce" can be read.
bool IsSecureBootEnforced(uint32_t first, uint32_t second);

// Has function 52h apply an item list to a variable's data. Gives what KovraCall52hList gives.
int SendOptionListWithVariable(ByteView list, std::string_view name, const Guid& guid,
                               ByteSpan data);
// A mode above 2 goes through function 52h, any other through the item-list call with that
// command byte. 0, or the first failing status.
int ChangeSetupOption(uint16_t value, std::string_view name, uint8_t command, uint8_t mode);

// Records of the variable store. The results are LibStatus numbers.

// Writes the header, and the name behind it.
void BuildNvVariableHeader(bool authenticated, std::u16string_view name, const Guid& guid,
                           uint32_t dataSize, ByteSpan record);
// The data points into the record. LIB_BAD_EXTENT when the record ends before it does.
int GetNvVariableData(ByteView record, ByteView& data);
// Empty data stands for dataSize zeros. LIB_BAD_ARGUMENT for a record of 64 KB or more.
int CreateNvVariableRecord(bool authenticated, std::string_view name, const Guid& guid,
                           uint32_t dataSize, ByteView data, ByteVector& record);
