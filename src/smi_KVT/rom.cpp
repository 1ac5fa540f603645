// Functions 14h and 15h: ROM read and ROM write.
#include "smi_KVT/rom.h"

#include "app/config/options.h"
#include "app/config/settings.h"
#include "app/report/log.h"
#include "app/report/messages.h"
#include "smi_KVT/frame.h"
#include "smi_KVT/hooks.h"

bool g_RomWritten;

namespace {

// Gives true: each of these states is a good end for a block.
bool LogBlockState(uint32_t address, ByteView data, const char* state)
{
    LogToFile("WriteRom: Address = 0x%08x, Size = 0x%08x, State = %s\n", address, SizeOf(data),
              state);
    return true;
}

int SendBlock(uint32_t address, ByteView data)
{
    const uint16_t protectedAreaFlag = HasSecureDataOption() ? 1 : 0;
    const int status =
        CallWithRetry(0x15, [&] { return KovraCall15hEx(data, address, protectedAreaFlag); },
                      {KOVRA_SUCCESS, KOVRA_BLOCK_SKIPPED});
    g_RomWritten = IsSmiSuccessOrContinue(status);
    if (!g_RomWritten) {
        LogToFile("PopError15:edi:%08X, esi:%p, ecx:%08X, al:%X\n", address,
                  static_cast<const void*>(data.data()), SizeOf(data), status);
        ReportKovraFailure(0x15, status);
    }
    return status;
}

} // namespace

RomRead SMI_ReadRom(uint32_t address, ByteSpan destination)
{
    LogEnterFunction("SMI_ReadRom");
    const int status = CallWithRetry(0x14, [&] { return KovraCall14hRaw(destination, address); },
                                     {KOVRA_SUCCESS, KOVRA_ME_LOCKED});
    if (status == KOVRA_ME_LOCKED)
        return RomRead::Locked;
    if (!IsSmiSuccess(status)) {
        LogToFile("PopError14:edi:%08X, esi:%p, ecx:%08X, al:%X\n", address,
                  static_cast<void*>(destination.data()), SizeOf(destination), status);
        ReportKovraFailure(0x14, status);
        return RomRead::Failed;
    }
    WriteLog("\nKOVRA 14h OK\n");
    return RomRead::Done;
}

bool SMI_WriteRom(uint32_t address, ByteView data)
{
    bool skipped = false;
    return SMI_WriteRom(address, data, skipped);
}

bool SMI_WriteRom(uint32_t address, ByteView data, bool& skipped)
{
    skipped = false;
    if (IsCompareEnabled()) {
        SMI_HookPoint02();
        switch (CompareRom(address, data)) {
        case RomCompare::Failed:
            return false;
        case RomCompare::Locked:
            skipped = true;
            return LogBlockState(address, data, "ME lock (skip write rom)");
        case RomCompare::Same:
            return LogBlockState(address, data, "Data the same (skip write rom)");
        case RomCompare::Different:
            break;
        }
    }

    const int status = SendBlock(address, data);
    if (status == KOVRA_BLOCK_SKIPPED) {
        LogToFile("BIOS return skip this block\n");
        skipped = true;
        return true;
    }
    if (!IsSmiSuccess(status))
        return false;

    if (IsCompareEnabled()) {
        SMI_HookPoint02();
        if (VerifyRom(address, data) != RomCompare::Same)
            return false;
    }
    return LogBlockState(address, data, "Write success.");
}

RomCompare CompareRom(uint32_t address, ByteView data)
{
    ByteVector flash(data.size());
    const RomRead read = SMI_ReadRom(address, flash);
    if (read == RomRead::Failed) {
        ShowMessageWithValues(MESSAGE_READ_FAIL_BEFORE_WRITE, {address});
        g_RomWritten = false;
        return RomCompare::Failed;
    }
    if (read == RomRead::Locked)
        return RomCompare::Locked;
    return SameBytes(flash, data) ? RomCompare::Same : RomCompare::Different;
}

RomCompare VerifyRom(uint32_t address, ByteView data)
{
    const RomCompare result = CompareRom(address, data);
    if (result == RomCompare::Same || result == RomCompare::Failed)
        return result;
    ShowMessageWithValues(MESSAGE_14H_COMPARE_FAIL, {address});
    g_RomWritten = false;
    return RomCompare::Different;
}

bool IsCompareEnabled()
{
    return g_IniSettings.Others.DisableCompare != 1;
}
