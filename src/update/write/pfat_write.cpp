// The PFAT write path.
#include "update/write/pfat_write.h"

#include "app/config/settings.h"
#include "app/report/console.h"
#include "app/report/log.h"
#include "app/report/messages.h"
#include "lib/text.h"
#include "smi_KVT/customize_data.h"
#include "smi_KVT/frame.h"
#include "update/image/companion_images.h"

namespace {

enum PfatError : uint32_t {
    PFAT_DONE = 0,
    PFAT_ANNOUNCE_FAILED = 0x80000001,
    PFAT_WRITE_FAILED = 0x80000002,
    PFAT_STATUS_UNKNOWN = 0x80000003,
    PFAT_BLOCK_REFUSED = 0x80000004,
};

// The firmware must not end the run while something else is still to be written.
BlockAction FinalAction()
{
    if (g_IniSettings.UpdateEC.Flag != 0 || IsSpecialAreaUpdateDue())
        return BLOCK_ACTION_NONE;
    return RunEndBlockAction();
}

PfatError SendBlock(const PfatImage& image, uint32_t index)
{
    const ByteVector block = BuildPfatBlock(image, index);
    if (!SMI_CustomizeDataQuery(DATA_PFAT_BLOCK, SizeOf(block))) {
        ShowMessage(MESSAGE_PFAT_INTERFACE);
        return PFAT_ANNOUNCE_FAILED;
    }
    const BlockAction action =
        index + 1 == image.blockCount ? FinalAction() : BLOCK_ACTION_MORE_FOLLOW;
    if (!SMI_CustomizeDataWriteBlock(action, block, static_cast<uint8_t>(index))) {
        ShowMessage(MESSAGE_PFAT_WRITE);
        return PFAT_WRITE_FAILED;
    }
    const auto status = SMI_CustomizeDataQuery(DATA_PFAT_STATUS, 0);
    if (!status) {
        ShowMessage(MESSAGE_EXTRA_DATA_COMMUNCATION);
        return PFAT_STATUS_UNKNOWN;
    }
    if (*status == 0)
        return PFAT_DONE;
    ShowMessage(MESSAGE_PFAT_UPDATE, " (0x%llX)", static_cast<unsigned long long>(*status));
    return PFAT_BLOCK_REFUSED;
}

} // namespace

bool RunPfatFlash(const PfatImage& image)
{
    LogScope log("RunPfatFlash");
    PfatError error = PFAT_DONE;
    uint32_t sent = 0;
    while (sent < image.blockCount && (error = SendBlock(image, sent)) == PFAT_DONE) {
        Print("\r                        PFAT updating    %3d %% ",
              static_cast<int>(uint64_t{++sent} * 100 / image.blockCount));
    }
    log.Leave(Format("RunPfatFlash (%d)", static_cast<int32_t>(error)));
    if (error != PFAT_DONE) {
        // Once a block has gone out, the failure is no longer one before the flash.
        const bool untouched = sent == 0 && error == PFAT_ANNOUNCE_FAILED;
        SetReturnCodeByError(untouched ? ERROR_BEFORE_FLASH : ERROR_WRITE_ROM);
    }
    return error == PFAT_DONE;
}
