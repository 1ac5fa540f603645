// The values that tool and firmware must agree on. A board maker sets them here and nowhere else.
#pragma once

#include <cstdint>
#include <string_view>

// Every numbered function carries these four characters in EBX, the first in the top byte.
inline constexpr std::string_view kInterfaceSignatureText = "$K4R";
inline constexpr uint32_t kInterfaceSignature =
    uint32_t(kInterfaceSignatureText[0]) << 24 | uint32_t(kInterfaceSignatureText[1]) << 16 |
    uint32_t(kInterfaceSignatureText[2]) << 8 | uint32_t(kInterfaceSignatureText[3]);

// Guard values of the calls that have no function number.
inline constexpr uint32_t kHdcpGuard = 0x6B3D91C4;
inline constexpr uint32_t kItemListGuard = 0x27E5A80D;
inline constexpr uint32_t kSignatureCallGuard = 0x5C19F672;
inline constexpr uint16_t kPasswordGuard = 0x3A7E;

// The vendor IDs that function 10h reports. Each but the default switches on that OEM's rules.
inline constexpr uint16_t kVendorDefault = 0xE400;
inline constexpr uint16_t kVendorArvo = 0xE4A1;
inline constexpr uint16_t kVendorKesh = 0xE4B2;
inline constexpr uint16_t kVendorLunet = 0xE4C3;
inline constexpr uint16_t kVendorMorrow = 0xE4D4;
inline constexpr uint16_t kVendorTessel = 0xE4E5;
