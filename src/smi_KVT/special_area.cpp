// The firmware's calls for the special area, and the version check that comes with the first.
#include "smi_KVT/special_area.h"

#include "app/config/options.h"
#include "app/config/settings.h"
#include "app/report/console.h"
#include "app/report/refusal.h"
#include "smi_KVT/frame.h"
#include "update/image/companion_images.h"

namespace {

constexpr uint32_t kBufferSize = 4096;
constexpr uint32_t kVersionInImage = 0xC24;

namespace VersionRequest {
constexpr std::string_view kTag = "$SPS";
constexpr uint32_t kLength = 4;
constexpr uint32_t kVersion = 8;
constexpr uint32_t kVersionSize = 8;
constexpr uint32_t kSize = 16;
} // namespace VersionRequest

namespace VersionAnswer {
constexpr std::string_view kTag = "$SPW";
constexpr uint32_t kVerdict = 8;
constexpr uint16_t kSameVersion = 0x0101;
} // namespace VersionAnswer

void BuildVersionRequest(ByteSpan buffer)
{
    using namespace VersionRequest;
    WriteTag(buffer, 0, kTag);
    WriteU32(buffer, kLength, kSize);
    WriteBytes(buffer, kVersion, Clip(g_SpecialImage.Bytes(), kVersionInImage, kVersionSize));
}

bool IsSameVersion(ByteView answer)
{
    return HasTag(answer, 0, VersionAnswer::kTag) &&
           ReadU16(answer, VersionAnswer::kVerdict) == VersionAnswer::kSameVersion;
}

BlockAction FinalAction()
{
    if (g_IniSettings.UpdateEC.Flag != 0 || IsEcUpdateDue() || g_ArgOptions.bEtOption)
        return BLOCK_ACTION_NONE;
    return RunEndBlockAction();
}

} // namespace

bool SMI_GetSpecialAreaInfo()
{
    const uint8_t imageCode = BytesToSizeCode(g_SpecialImage.Size());
    if (imageCode == kNoSizeCode)
        return Refuse(MESSAGE_ME_FILE_SIZE_ERROR);
    ByteVector buffer(kBufferSize);
    const bool askVersion = g_ArgOptions.dwInterfaceVersion > kInterfaceWithoutPrechecks;
    if (askVersion)
        BuildVersionRequest(buffer);

    uint8_t areaCode = 0;
    const int status =
        CallWithRetry(0x30, [&] { return KovraCall30h(imageCode, buffer, areaCode); });
    if (status == KOVRA_FUN_NOT_SUPPORTED)
        return true;
    if (!IsSmiSuccess(status))
        return ShowKovraFailure(0x30);

    if (askVersion && !g_ArgOptions.bSpecialAreaNoVersionCheck && IsSameVersion(buffer)) {
        Print("                        Special Area version is the same!\n\n");
        g_ArgOptions.bSpecialAreaState = true;
    }
    return areaCode == kNoSizeCode || SizeCodeToBytes(areaCode) >= g_SpecialImage.Size() ||
           Refuse(MESSAGE_SPECIAL_FILE_IS_LARGER);
}

bool SMI_WriteSpecialAreaBlock(uint8_t index, ByteView block, bool last)
{
    // A newer interface tells the last block by its action, an older one by its index.
    BlockAction action = FinalAction();
    if (g_ArgOptions.dwInterfaceVersion > kInterfaceWithoutLastBlockAction)
        action = last ? action : BLOCK_ACTION_MORE_FOLLOW;
    else if (last)
        index = kSpecialAreaEndIndex;
    return IsSmiSuccess(CallWithRetry(0x31, [&] { return KovraCall31h(block, action, index); })) ||
           ShowKovraFailure(0x31);
}
