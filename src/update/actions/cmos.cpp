// CMOS dump and restore.
#include "update/actions/cmos.h"

#include "CommFunc/files.h"
#include "app/report/console.h"
#include "app/report/log.h"
#include "platform/hardware.h"

#include <array>

namespace {

constexpr uint8_t kBankSize = kCmosFileSize / 2;

} // namespace

bool CMOSRead(const std::string& path)
{
    const LogScope log("CMOSRead");
    DebugPrint("CMOS Read\n");
    Print("                        Read CMOS Start\n");
    ByteVector contents;
    for (const auto read : {CmosReadByte, CmosHighReadByte}) {
        for (uint8_t index = 0; index < kBankSize; ++index)
            contents.push_back(read(index));
    }
    if (!SaveFile(path, contents))
        return false;
    Print("                        Read CMOS data success\n");
    return true;
}

bool CMOSWrite(const std::string& path)
{
    const LogScope log("CMOSWrite");
    Print("                        Write CMOS Start\n");
    std::array<uint8_t, kCmosFileSize> contents{};
    if (!ReadFileStart(path, contents))
        return false;
    size_t offset = 0;
    for (const auto write : {CmosWriteByte, CmosHighWriteByte}) {
        for (uint8_t index = 0; index < kBankSize; ++index)
            write(index, contents[offset++]);
    }
    Print("                        Write CMOS data success\n");
    return true;
}
