// Functions 41h and 42h: data of a numbered type, announced and then sent in blocks.
#pragma once

#include "smi_KVT/frame.h"

enum CustomizeDataType : uint8_t { DATA_PFAT_BLOCK = 0x58, DATA_PFAT_STATUS = 0x5A };

// The block index is one byte.
inline constexpr uint32_t kMaxCustomizeDataSize = 255 * kTransferBlockSize;

// Whether the firmware takes PFAT blocks. Only "not supported" counts as no.
bool SMI_CustomizeDataIsSupport();
// Asks whether the firmware takes that size. Gives the value that the answer carries, or 0.
std::optional<uint64_t> SMI_CustomizeDataQuery(uint8_t type, uint32_t size);
bool SMI_CustomizeDataCommunication(uint8_t type, uint32_t size);
bool SMI_CustomizeDataWriteBlock(BlockAction action, ByteView block, uint8_t index);
// False, after a message, for data that cannot be sent whole.
bool CheckCustomizeDataSize(ByteView data);
bool SMI_CustomizeDataWrite(ByteView data);
