// The update of the embedded controller.
#include "update/write/ec_write.h"

#include "app/config/options.h"
#include "app/config/settings.h"
#include "app/report/console.h"
#include "app/report/log.h"
#include "app/report/refusal.h"
#include "firmware/slots.h"
#include "smi_KVT/ec.h"
#include "smi_KVT/frame.h"
#include "smi_KVT/hooks.h"
#include "update/image/companion_images.h"

#include <algorithm>

namespace {

const auto& Settings()
{
    return g_IniSettings.UpdateEC;
}

bool EnsureEcImage()
{
    if (!g_EcImage.empty())
        return true;
    if (!Settings().EC_Path.empty())
        return LoadEcFile(Settings().EC_Path);
    return Refuse(MESSAGE_MAY_NOT_HAVE_EC);
}

bool CheckEcPart()
{
    return Settings().Ignore_21h == 1 || SMI_EcIsSupport(SizeOf(g_EcImage));
}

bool IsEcUpToDate()
{
    return Settings().EC_Compare && CompareEc(g_EcImage);
}

uint32_t ConfiguredBlockSize()
{
    if (Settings().Flag != 1 || Settings().EC_BlockSize == 0)
        return kTransferBlockSize;
    return std::min(Settings().EC_BlockSize, kMaxEcImageSize / kKilobyte) * kKilobyte;
}

uint32_t PlainBlockSize()
{
    const bool inOneBlock =
        Settings().Flag != 1 &&
        CallSlots(CallSlots::STAY_QUIET).AllocPhysBuffer1(g_EcImage.size()) != nullptr;
    return inOneBlock ? SizeOf(g_EcImage) : ConfiguredBlockSize();
}

// This protocol numbers no blocks, and its last call, which may end the run, is never repeated.
bool SendPlainBlocks()
{
    const uint32_t blockSize = PlainBlockSize();
    ByteView rest = g_EcImage;
    for (; rest.size() > blockSize; rest = rest.subspan(blockSize)) {
        if (!CallAndReport(0x20, [&] { return KovraCall20h(rest.first(blockSize), 0, 0); }))
            return false;
    }
    const int status = KovraCall20h(rest, GetEcFlashAction(), 0);
    return IsSmiSuccess(status) || ReportKovraFailure(0x20, status);
}

// A newer interface takes whole blocks and a flag on the last. An older one takes a short last
// block, and then a call of its own that carries the flag.
bool SendNumberedBlocks()
{
    const bool newer = g_ArgOptions.dwInterfaceVersion > kInterfaceWithoutLastBlockAction;
    const uint32_t blockSize = ConfiguredBlockSize();
    const uint32_t count = CountBlocks(SizeOf(g_EcImage), blockSize);
    const uint32_t lastSize = newer ? blockSize : SizeOf(g_EcImage) - (count - 1) * blockSize;

    for (uint32_t index = 0; index < count; ++index) {
        const bool last = index + 1 == count;
        if (!SMI_EcWriteBlock(index, EcBlockAt(index * blockSize, last ? lastSize : blockSize),
                              last && newer))
            return false;
        Print("                        Updating EC %u%%        \r", (index + 1) * 100 / count);
    }
    if (!newer && !SMI_EcWriteBlock(count, EcBlockAt(count * blockSize, lastSize), true))
        return false;
    Print("                        Updating EC 100%%        \n");
    return true;
}

bool WriteAndVerify(bool (*sendImage)())
{
    SMI_HookPoint04();
    for (auto retries = static_cast<int32_t>(g_dwVerifyErrorRetry);; --retries) {
        if (!sendImage())
            return false;
        if (!Settings().EC_Verify || CompareEc(g_EcImage))
            return true;
        Print("                        EC Verify Fail!        \n");
        if (retries <= 0)
            break;
    }
    return Refuse(MESSAGE_EC_UPDATE_FAIL);
}

} // namespace

bool EcForceFlash()
{
    const LogScope log("EcForceFlash");
    Print("                        Start EC Update\n");
    if (!EnsureEcImage() || !CheckEcPart() || (!IsEcUpToDate() && !WriteAndVerify(SendPlainBlocks)))
        return false;
    Print("                        EC flash complete.\n");
    return true;
}

bool EcForceFlashWithPercentage()
{
    const LogScope log("EcForceFlashWithPercentage");
    if (!EnsureEcImage() || !CheckEcPart())
        return false;
    Print("                        Start EC Update\n");
    Print("                        Updating EC 0%%        \r");
    if (IsEcUpToDate())
        Print("                        Updating EC 100%%        \n");
    else if (!WriteAndVerify(SendNumberedBlocks))
        return false;
    Print("                        Updating EC complete.\n");
    return true;
}

bool CompareEc(ByteView data)
{
    LogScope log("CompareEc");
    // An EC that reports no size would otherwise equal any file.
    const uint32_t size = SMI_EcReadSize().value_or(0);
    if (size == 0)
        return log.Fail(" (call SMI_EcRead fail)");
    if (size > data.size())
        return log.Fail(" (dwActualEcSize > dwEcFileSize)");

    for (uint32_t offset = 0; offset < size;) {
        const auto piece = SMI_EcRead(size - offset);
        if (!piece)
            return log.Fail(" (call SMI_EcRead fail 2)");
        if (!SameBytes(*piece, Clip(data, offset, piece->size())))
            return log.Fail(" (EC mismatch)");
        offset += SizeOf(*piece);
    }
    return true;
}
