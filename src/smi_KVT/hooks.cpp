// OEM hook, model-check skip, anti-theft, the hand-over of the settings, and stage notices.
#include "smi_KVT/hooks.h"

#include "app/config/ini_reader.h"
#include "app/config/options.h"
#include "app/config/settings.h"
#include "app/report/log.h"
#include "app/report/messages.h"
#include "firmware/discovery.h"
#include "smi_KVT/frame.h"
#include "update/flash/block_table.h"
#include "update/flash/image_buffers.h"
#include "update/image/companion_images.h"

namespace {

constexpr uint32_t kModelCheckPieceSize = 4096;

namespace AntiTheft {
constexpr uint8_t kEnrolled = 1 << 0;
constexpr uint8_t kNotStolen = 1 << 1;
constexpr uint8_t kTimeEnough = 1 << 2;
constexpr uint8_t kNotProtected = 1 << 6;
constexpr uint8_t kSupported = 1 << 7;
} // namespace AntiTheft

struct AntiTheftRule {
    uint8_t requiredBit;
    MessageId refusal;
};

constexpr AntiTheftRule kEnrolledRules[] = {
    {AntiTheft::kNotStolen, MESSAGE_STOLEN_MODE},
    {AntiTheft::kNotProtected, MESSAGE_ANTI_THEFT},
    {AntiTheft::kTimeEnough, MESSAGE_TIMER_NOT_ENOUGH},
};

// True as soon as the firmware accepts a piece, or turns out not to know the function.
bool OfferPieces(ByteView image, uint32_t address, int& status)
{
    for (; image.size() >= kModelCheckPieceSize; address += kModelCheckPieceSize) {
        const ByteView piece = image.first(kModelCheckPieceSize);
        image = image.subspan(kModelCheckPieceSize);
        status = CallWithRetry(0x1B, [&] { return KovraCall1Bh(piece, address); });
        if (IsSmiSuccess(status))
            return true;
        LogToFile("PopError1B:esi:%X, edi:%X, ecx:%X, al:%X\n", piece[0], address,
                  kModelCheckPieceSize, status);
        if (status == KOVRA_FUN_NOT_SUPPORTED) {
            WriteLog("\nWarning: MC Check not support.\n");
            return true;
        }
        if (status == KOVRA_NEXT_BLOCK)
            LogToFile("\n            Next block: %X.\n", address);
    }
    return false;
}

bool SendNotice(StageNotice notice)
{
    return KovraCall1Fh(notice) == LIB_SUCCESS;
}

} // namespace

bool SMI_OemOdmCustom2(WriteHook hook, WriteOutcome outcome)
{
    LogScope log("SMI_OemOdmCustom2");
    // When the board has no such hook, AL still holds the command byte.
    const int unanswered = static_cast<uint8_t>(GetSwSmiValue());
    const int status = CallWithRetry(0x1A, [&] { return KovraCall1Ah(hook, outcome); },
                                     {KOVRA_SUCCESS, unanswered});
    if (IsSmiSuccess(status) || status == unanswered)
        return true;
    LogToFile("PopError1A:al:%X\n", status);
    return log.Fail(" (CallDriver OemOdmCustom2 fail)");
}

bool SMI_SkipModelCheckVerify()
{
    int status = KOVRA_CANNOT_SKIP_MODULE_CHECK;
    return (g_IniSettings.UpdateEC.Flag != 0 && OfferPieces(g_EcImage, 0, status)) ||
           OfferPieces(NewImageAt(WholePart()), g_dwRomBase, status) ||
           ReportKovraFailure(0x1B, status);
}

bool SMI_IsATpSupport()
{
    LogScope log("SMI_IsATpSupport");
    uint8_t state = 0;
    const int status = CallWithRetry(0x1C, [&] { return KovraCall1Ch(state); });
    if (status == KOVRA_FUN_NOT_SUPPORTED)
        return true;
    if (!IsSmiSuccess(status)) {
        ReportKovraFailure(0x1C, status);
        return log.Fail(" (Function not support or BIOS return not success)");
    }
    if ((state & AntiTheft::kSupported) == 0)
        return true;

    for (const AntiTheftRule& rule : kEnrolledRules) {
        if ((state & AntiTheft::kEnrolled) != 0 && (state & rule.requiredBit) == 0) {
            ShowMessage(rule.refusal);
            return log.Fail(" (AT is enrolled, not allow flash.)");
        }
    }
    g_ArgOptions.bAntiTheftState = 1;
    return true;
}

void PassPlatformIniSettings()
{
    const LogScope log("PassPlatformIniSettings");
    const PassingData& lists = GetPassingData();
    const std::string request = lists.sections + lists.keys + lists.values;
    if (!request.empty() &&
        !IsSmiSuccess(CallWithRetry(0x1D, [&] { return KovraCall1Dh(AsBytes(request)); })))
        WriteLog("\nError: KOVRA 1Dh failed.\n");
}

bool SMI_HookPoint00()
{
    return SendNotice(NOTICE_END);
}

bool SMI_HookPoint01()
{
    return SendNotice(NOTICE_BEGIN);
}

bool SMI_HookPoint02()
{
    return SendNotice(NOTICE_ROM_READ);
}

bool SMI_HookPoint03()
{
    return SendNotice(NOTICE_ROM_WRITE);
}

bool SMI_HookPoint04()
{
    return SendNotice(NOTICE_EC_WRITE);
}

bool SMI_HookPoint07Or08(bool beforeQuestion)
{
    return SendNotice(beforeQuestion ? NOTICE_BEFORE_CONFIRM : NOTICE_CONFIRMED);
}
