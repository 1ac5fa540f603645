// The types of the areas in the firmware's protection map and whole-ROM map.
#pragma once

#include <cstdint>

enum AreaType : uint8_t {
    AREA_PEI = 0x00,
    AREA_CPU_MICROCODE = 0x01,
    AREA_VARIABLE = 0x02,
    AREA_DXE = 0x03,
    AREA_EC = 0x04,
    AREA_LOGO = 0x05,
    AREA_NV_STORAGE = 0x06,
    AREA_OEM_BINARY = 0x0A,
    AREA_PASSWORD = 0x0F,
    AREA_OEM_NVS = 0x10,
    AREA_FACTORY_COPY = 0x16,
};
