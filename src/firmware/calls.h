// The buffered calls: one try of one interface function, with its records in the caller's memory.
//
// A call gives the firmware's status byte (KovraStatus) unless it says otherwise, and
// LIB_OUT_OF_MEMORY, after a console line, when conventional memory is short. Answer buffers are
// filled on success only; register outputs are set whenever the firmware was called.
#pragma once

#include "firmware/kovra_status.h"
#include "firmware/records.h"
#include "lib/guid.h"
#include "lib/status.h"

// Whether this run has sent the firmware a request that writes the flash, the EC or the special
// area, or an image for the firmware to flash. From then on they may be part new, part old.
bool HasWriteBeenSent();

// Variables

// Asks for `length` bytes. On success and on KOVRA_BUFFER_TOO_SMALL, `length` becomes the
// variable's. The data is delivered only when the two are equal, so success with a changed length
// needs a second call. `data` is empty (only the length is wanted) or holds `length` bytes or more.
int KovraCall00hVarRead(std::u16string_view name, const Guid& guid, uint32_t& length,
                        ByteSpan data);
// Empty data erases the variable.
int KovraCall01hVarWrite(std::u16string_view name, const Guid& guid, uint32_t attributes,
                         ByteView data);
// The number that makes the bytes add up to 0 in 16 bits.
uint16_t CalcVariableChecksum(ByteView data);

// Platform and flash part

int KovraCall10h(ByteSpan buffer, uint8_t& supported, uint8_t& majorVersion, uint8_t& minorVersion);
int KovraCall11h(ByteSpan record, ByteSpan extended, uint8_t& features, uint32_t& extendedFeatures);
int KovraCall12h(ByteSpan privateList, ByteSpan protectMap);
int KovraCall13hRaw(ByteSpan partInfo, ByteSpan blockMap, uint8_t partKind);
int KovraCall14hRaw(ByteSpan destination, uint32_t flashAddress);
int KovraCall15hEx(ByteView source, uint32_t flashAddress, uint16_t flag);
// LIB_BAD_ARGUMENT, without a call, for clearCmos above 1 or an unknown action.
int KovraCall16h(uint8_t clearCmos, uint8_t action, const FlashCompleteRecord& record);
int KovraCall17h(ByteView table, ByteSpan answer);

// These give a LibStatus: LIB_NOT_SUPPORTED, LIB_LOCKED (14h only), or LIB_FAILURE for the rest.
int KovraCall13h(ByteSpan partInfo, ByteSpan blockMap, uint8_t partKind);
int KovraCall14h(ByteSpan destination, uint32_t flashAddress);
int KovraCall15h(uint32_t flashAddress, ByteView source);
// The region tables, asked for without an image's table.
int KovraCall17hDefault(ByteVector& answer);
int KovraCall1Fh(uint32_t subCode);
// Sends the first entry of a block list, with no extension record.
int KovraCall48hBlock(ByteView request, uint32_t imageSize);

// OEM hooks

int KovraCall19h(ByteSpan words);
int KovraCall1Ah(uint8_t cl, uint8_t ch);
int KovraCall1Bh(ByteView data, uint32_t flashAddress);
int KovraCall1Ch(uint8_t& state);
int KovraCall1Dh(ByteView text);
int KovraCall1Eh(ByteSpan buffer);

// EC and special area

int KovraCall20h(ByteView data, uint8_t action, uint8_t blockIndex);
// The size code is the file's on the way in, and the part's on the way out.
int KovraCall21h(uint8_t& sizeCode, ByteSpan buffer);
// LIB_NULL_ARGUMENT without a request or without a data buffer.
int KovraCall22h(ByteView request, ByteSpan data, uint32_t& sizeInKilobytes);
int KovraCall30h(uint8_t imageSizeCode, ByteSpan buffer, uint8_t& areaSizeCode);
int KovraCall31h(ByteView data, uint8_t action, uint8_t blockIndex);

// Customize data, password, permission and conditions. Request and answer may be the same memory.

int KovraCall41h(ByteView request, ByteSpan answer);
int KovraCall42h(uint8_t action, ByteView data, uint8_t blockIndex);
int KovraCall43h(ByteSpan record);
int KovraCall44h(ByteView items, ByteView switches, ByteSpan answer);
int KovraCall45h(ByteView request, ByteSpan answer);
int KovraCall46h(uint32_t& ecx, ByteSpan first, ByteSpan second);

// Signed images

// The modes of 4Ch. A check flashes nothing.
enum OemSecureMode : uint32_t { OEM_SECURE_RUN = 0, OEM_SECURE_CHECK = 1 };

// An image size of 0 only asks whether capsules are taken.
int KovraCall48h(ByteView blockList, ByteSpan extension, uint32_t imageSize, uint32_t& ecx);
int KovraCall4Ch(ByteView blockList, uint32_t mode, uint32_t& ecx, uint8_t& ah);
int KovraCall4Eh(uint32_t& esi, uint32_t& ecx);
int KovraCall50h(ByteView block, uint32_t& ecx);
// The form without a block, which announces how many will follow.
int KovraCall50hCount(uint32_t blockCount, uint32_t& ecx);
int KovraCall51h(uint32_t imageOffset, uint32_t flashAddress, uint32_t size, uint8_t& cl);

// HDCP key

int KovraCallHdcpRead(ByteSpan key);
int KovraCallHdcpWrite(ByteView key);
