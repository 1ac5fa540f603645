// The HDR image: a BIOS image between an update header and two CRC-32 values.
#pragma once

#include "lib/bytes.h"

bool StartsWithHdrHeader(ByteView image);
// The BIOS image inside: all of an image that has no header. Nothing when the header leaves no
// room for a payload. Sets the HDR flags.
std::optional<ByteView> ParseHdrBiosHeader(ByteView image);
// False, after a message, for an HDR image that is damaged. Any other image passes.
bool VerifyBios(ByteView image);

uint32_t ReverseBits32(uint32_t value);
void BuildCrc32Table();
// The reflected CRC-32 without the final XOR. Nothing for empty data.
std::optional<uint32_t> CalcCrc32(ByteView data);
