// What is written after the BIOS.
#include "update/write/after_flash.h"

#include "app/config/options.h"
#include "app/config/settings.h"
#include "app/report/console.h"
#include "app/report/log.h"
#include "app/report/refusal.h"
#include "smi_KVT/frame.h"
#include "smi_KVT/special_area.h"
#include "update/image/companion_images.h"
#include "update/write/ec_write.h"

namespace {

bool UpdateEc(LogScope& log)
{
    if (g_IniSettings.UpdateEC.EC_Dialog != 0 &&
        !AskYesNo("Are you sure you want to flash EC? (Y/N) \r\n"))
        return true;
    const bool percentage = g_IniSettings.UpdateEC.Progress_Bar;
    const bool updated = percentage ? EcForceFlashWithPercentage() : EcForceFlash();
    log.Leave(std::string(percentage ? "EcForceFlashWithPercentage" : "EcForceFlash") +
              (updated ? " success" : " fail"));
    return updated;
}

void ShowSpecialAreaProgress(uint32_t percent)
{
    Print("                        Updating special data %u%%        \r", percent);
}

} // namespace

// Each image is released once it has been dealt with. The BIOS is written by now, so a failed
// special area must not leave it beside the old EC: the EC is still updated, and the run fails.
bool FunctionsAfterFlash()
{
    LogScope log("FunctionsAfterFlash");
    const bool special = !IsSpecialAreaUpdateDue() || g_SpecialImage.Size() == 0 ||
                         FlashCalpellaME() || FailWith(ERROR_WRITE_ROM);
    g_SpecialImage.Free();
    const bool ec =
        !IsEcUpdateDue() || g_EcImage.empty() || UpdateEc(log) || FailWith(ERROR_WRITE_EC);
    g_EcImage.clear();
    return special && ec;
}

bool FlashCalpellaME()
{
    const LogScope log("FlashCalpellaME");
    Print("                        Update special area...\n");
    ShowSpecialAreaProgress(0);

    const ByteView image = g_SpecialImage.Bytes();
    const uint32_t count = CountBlocks(SizeOf(image));
    const uint32_t lastSize = SizeOf(image) - (count - 1) * kTransferBlockSize;
    // An older interface knows a last block only when it is short.
    const bool flagLast = lastSize != kTransferBlockSize ||
                          g_ArgOptions.dwInterfaceVersion > kInterfaceWithoutLastBlockAction;

    // Each share is shown once it is written, and the whole only once the end call has taken it.
    for (uint32_t index = 0; index < count; ++index) {
        if (!SMI_WriteSpecialAreaBlock(static_cast<uint8_t>(index),
                                       Clip(image, index * kTransferBlockSize, kTransferBlockSize),
                                       flagLast && index + 1 == count))
            return false;
        if (index + 1 < count)
            ShowSpecialAreaProgress((index + 1) * 100 / count);
    }

    // The largest image has a block of the end call's index, which zeros must not replace.
    ByteVector end(lastSize);
    WriteBytes(end, 0, Clip(image, kSpecialAreaEndIndex * kTransferBlockSize, lastSize));
    if (!SMI_WriteSpecialAreaBlock(kSpecialAreaEndIndex, end, flagLast))
        return false;
    ShowSpecialAreaProgress(100);
    Print("\n                        Special data flash complete.\n");
    return true;
}
