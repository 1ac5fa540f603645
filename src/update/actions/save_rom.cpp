// The actions that save firmware to a file.
#include "update/actions/save_rom.h"

#include "CommFunc/files.h"
#include "app/config/options.h"
#include "app/report/console.h"
#include "app/report/log.h"
#include "app/report/refusal.h"
#include "firmware/rom.h"
#include "smi_KVT/ec.h"
#include "smi_KVT/whole_rom.h"
#include "update/actions/cmos.h"
#include "update/flash/block_table.h"

bool SaveRomToFile(const std::string& path)
{
    // With -CR, the CMOS dump at the start of the file stays in front of the ROM.
    const uint32_t kept = g_ArgOptions.bReadCmos ? kCmosFileSize : 0;
    HeapBlock contents;
    if (!contents.Allocate(size_t{kept} + g_dwFlashPartSize))
        return Refuse(MESSAGE_ALLOC_MEM_FAILED);
    if ((kept != 0 && !ReadFileStart(path, contents.Bytes().first(kept))) ||
        !ReadCurrentRom(contents.Bytes().subspan(kept)) || !SaveFile(path, contents.Bytes()))
        return false;
    Print("                        Save ROM file %s Complete!\n", path.c_str());
    return true;
}

bool SaveBiosRegionToFile(const std::string& path)
{
    HeapBlock region;
    if (ReadBiosRegion(region) != LIB_SUCCESS || !SaveFile(path, region.Bytes()))
        return false;
    Print("                        Save BIOS region to file %s Complete!\n", path.c_str());
    return true;
}

bool EcReadFeature(const std::string& path)
{
    const uint32_t size = SMI_EcReadSize().value_or(0);
    WriteLog("\r\ndwEcSize : 0x%08X\r\n", size);
    HeapBlock contents;
    if (size == 0 || !contents.Allocate(size))
        return false;
    for (uint32_t offset = 0; offset < size;) {
        const auto piece = SMI_EcRead(size - offset);
        if (!piece)
            return false;
        WriteLog("dwOffset : 0x%08X\n", offset);
        WriteBytes(contents.Bytes(), offset, *piece);
        offset += SizeOf(*piece);
    }
    return SaveFile(path, contents.Bytes());
}
