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

} // namespace

// Each image is released once it has been dealt with.
bool FunctionsAfterFlash()
{
    LogScope log("FunctionsAfterFlash");
    if (IsSpecialAreaUpdateDue() && g_SpecialImage.Size() != 0 && !FlashCalpellaME())
        return FailWith(ERROR_WRITE_ROM);
    if (IsEcUpdateDue() && !g_EcImage.empty() && !UpdateEc(log))
        return FailWith(ERROR_WRITE_EC);
    g_SpecialImage.Free();
    g_EcImage.clear();
    return true;
}

bool FlashCalpellaME()
{
    const LogScope log("FlashCalpellaME");
    Print("                        Update special area...\n");
    Print("                        Updating special data 0%%        \r");

    const ByteView image = g_SpecialImage.Bytes();
    const uint32_t count = CountBlocks(SizeOf(image));
    const uint32_t lastSize = SizeOf(image) - (count - 1) * kTransferBlockSize;
    // An older interface knows a last block only when it is short.
    const bool flagLast = lastSize != kTransferBlockSize ||
                          g_ArgOptions.dwInterfaceVersion > kInterfaceWithoutLastBlockAction;

    for (uint32_t index = 0; index < count; ++index) {
        Print("                        Updating special data %u%%        \r",
              (index + 1) * 100 / count);
        if (!SMI_WriteSpecialAreaBlock(static_cast<uint8_t>(index),
                                       Clip(image, index * kTransferBlockSize, kTransferBlockSize),
                                       flagLast && index + 1 == count))
            return false;
    }
    Print("\n                        Special data flash complete.\n");

    // The largest image has a block of the end call's index, which zeros must not replace.
    ByteVector end(lastSize);
    WriteBytes(end, 0, Clip(image, kSpecialAreaEndIndex * kTransferBlockSize, lastSize));
    return SMI_WriteSpecialAreaBlock(kSpecialAreaEndIndex, end, flagLast);
}
