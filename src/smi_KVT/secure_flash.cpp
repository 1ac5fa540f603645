// Functions 48h and 4Ch: secure capsule and OEM secure flash.
#include "smi_KVT/secure_flash.h"

#include "CommFunc/common.h"
#include "app/config/settings.h"
#include "app/report/log.h"
#include "app/report/messages.h"
#include "platform/delay.h"
#include "platform/image_blocks.h"
#include "platform/physical_memory.h"
#include "smi_KVT/frame.h"
#include "smi_KVT/variables.h"
#include "update/image/image_flags.h"

namespace {

// Also the size of the mapping through which the firmware's window is reached.
constexpr uint32_t kMaxSignedImage = 20 * kMegabyte;

namespace SecureCapsuleBlockList {
constexpr uint32_t kCount = 0;
constexpr uint32_t kEntries = 8;
constexpr uint32_t kEntryLength = 0;
constexpr uint32_t kEntryAddress = 8;
constexpr uint32_t kEntrySize = 16;
constexpr uint32_t kSize = 8200;
} // namespace SecureCapsuleBlockList

namespace Extension {
constexpr std::string_view kRequestTag = "$EXT";
constexpr std::string_view kAnswerTag = "$EXO";
constexpr uint32_t kLength = 4;
constexpr uint32_t kFlags = 8;
constexpr uint32_t kSize = 9;
constexpr uint8_t kFlagViaEsp = 1;
} // namespace Extension

namespace SecureFlashInfo {
constexpr uint32_t kWindowAddress = 4;
} // namespace SecureFlashInfo

// AH of function 4Ch.
constexpr uint8_t kResultAccepted = 1 << 0;
constexpr uint8_t kResultMayContinue = 1 << 1;
constexpr uint8_t kResultFlashed = 1 << 2;

struct ImageBlock {
    uint64_t length;
    uint64_t address;
};

using ExtensionRecord = std::array<uint8_t, Extension::kSize>;

// The pieces of a capsule in physical memory, for as long as the call lasts.
class PlacedBlocks {
public:
    PlacedBlocks() = default;
    PlacedBlocks(const PlacedBlocks&) = delete;
    PlacedBlocks& operator=(const PlacedBlocks&) = delete;
    ~PlacedBlocks()
    {
        for (auto block = blocks.rbegin(); block != blocks.rend(); ++block)
            FreePhysicalImageBlock(static_cast<uint32_t>(block->address));
    }

    std::vector<ImageBlock> blocks;
};

ByteVector BuildBlockList(const std::vector<ImageBlock>& blocks)
{
    using namespace SecureCapsuleBlockList;
    ByteVector list(kSize);
    WriteU32(list, kCount, static_cast<uint32_t>(blocks.size()));
    uint32_t entry = kEntries;
    for (const ImageBlock& block : blocks) {
        WriteU64(list, entry + kEntryLength, block.length);
        WriteU64(list, entry + kEntryAddress, block.address);
        entry += kEntrySize;
    }
    return list;
}

ExtensionRecord BuildExtension(bool viaEsp)
{
    ExtensionRecord record{};
    WriteTag(record, 0, Extension::kRequestTag);
    WriteU32(record, Extension::kLength, Extension::kSize);
    WriteU8(record, Extension::kFlags, viaEsp ? Extension::kFlagViaEsp : 0);
    return record;
}

void LogFailure(ByteView list, uint32_t size, uint32_t ecx, int status)
{
    LogToFile("PopError48:esi:%p, ecx:0x%08X, cl:0x%X al:%d\n",
              static_cast<const void*>(list.data()), size, static_cast<uint8_t>(ecx), status);
}

std::optional<uint32_t> PlaceBlock(ByteView piece)
{
    const auto& settings = g_IniSettings.SecureUpdate;
    auto address = AllocPhysicalImageBlock(piece);
    for (auto retries = static_cast<int32_t>(settings.PhysicalMemoryAllocateFailRetryTimes);
         !address && retries > 0; --retries) {
        DelayMs(settings.PhysicalMemoryAllocateFailRetryDelay);
        address = AllocPhysicalImageBlock(piece);
    }
    return address;
}

bool PlaceCapsule(ByteView image, PlacedBlocks& placed)
{
    if (g_IniSettings.SecureUpdate.viaESP) {
        if (WriteCapsuleToEsp(image, "EFI\\Velmora\\vorcap.bin"))
            return true;
        ShowMessage(MESSAGE_WRITE_BUFFER_TO_ESP_FAILED, " (48h)");
        return false;
    }
    for (uint32_t offset = 0; offset < image.size(); offset += kTransferBlockSize) {
        const ByteView piece = Clip(image, offset, kTransferBlockSize);
        const auto address = PlaceBlock(piece);
        if (!address) {
            ShowMessage(MESSAGE_ALLOC_PHY_MEM_FAILED, " (48h)");
            return false;
        }
        placed.blocks.push_back({piece.size(), *address});
    }
    return true;
}

// The flags of the answer; nothing when the firmware left the record unanswered.
std::optional<uint8_t> QueryCapsule(int& status)
{
    ExtensionRecord record = BuildExtension(true);
    uint32_t ecx = 0;
    status = KovraCall48h(BuildBlockList({}), record, 0, ecx);
    if (!HasTag(record, 0, Extension::kAnswerTag))
        return std::nullopt;
    return record[Extension::kFlags] & Extension::kFlagViaEsp;
}

bool FitsSecureBuffer(ByteView image, LogScope& log)
{
    if (image.size() <= kMaxSignedImage)
        return true;
    ShowMessage(MESSAGE_SECURE_BUFFER_TOO_SMALL);
    return log.Fail(" (Data too large)");
}

// Without a window address the image would go to the bottom of memory.
std::optional<uint64_t> ReadWindowAddress()
{
    ByteVector info;
    SMI_VariableRead({"SecureFlashInfo", kSecureFlashGuid, kMaxVariableData, true}, info);
    const uint64_t window = ReadU64(info, SecureFlashInfo::kWindowAddress);
    if (static_cast<uint32_t>(window) != 0)
        return window;
    ShowMessage(MESSAGE_READ_VARIABLE_ERROR);
    return std::nullopt;
}

} // namespace

uint8_t SecureUpdateConditionCheck()
{
    LogScope log("SecureUpdateConditionCheck");
    int status = 0;
    const auto flags = QueryCapsule(status);
    if (status == KOVRA_FUN_NOT_SUPPORTED) {
        log.Leave(" (Platform not support KOVRA 48h)");
        return 0;
    }
    SetSecureUpdateReady(true);

    const bool viaEsp = flags == Extension::kFlagViaEsp;
    const bool viaMemory = !viaEsp || QueryCapsule(status) == 0;
    if (viaMemory)
        LogToFile("Platform support via Memory.\n");
    if (viaEsp)
        LogToFile("Platform support via ESP.\n");
    return static_cast<uint8_t>((viaMemory ? CAPSULE_VIA_MEMORY : 0) |
                                (viaEsp ? CAPSULE_VIA_ESP : 0));
}

std::optional<uint8_t> SMI_SecureCapsuleFlash(ByteView image)
{
    LogScope log("SMI_SecureCapsuleFlash");
    if (!FitsSecureBuffer(image, log))
        return std::nullopt;
    const auto code = FuncSecureCapsuleFlash(image);
    if (!code)
        log.Leave(" (CallDriver SecureCapsuleFlash fail)");
    return code;
}

std::optional<uint8_t> FuncSecureCapsuleFlash(ByteView image)
{
    const LogScope log("FuncSecureCapsuleFlash");
    PlacedBlocks placed;
    if (!PlaceCapsule(image, placed))
        return std::nullopt;

    const ByteVector list = BuildBlockList(placed.blocks);
    ExtensionRecord extension = BuildExtension(g_IniSettings.SecureUpdate.viaESP);
    uint32_t ecx = 0;
    const int status =
        CallWithRetry(0x48, [&] { return KovraCall48h(list, extension, SizeOf(image), ecx); });
    if (IsSmiSuccess(status))
        return static_cast<uint8_t>(ecx);
    LogFailure(list, SizeOf(image), ecx, status);
    ReportKovraFailure(0x48, status);
    return std::nullopt;
}

bool CheckOemSecurePlatform()
{
    LogScope log("CheckOemSecurePlatform");
    SetOemSecurePlatform(FuncOemSecureFlashNoErrorOutput());
    return IsOemSecurePlatform() || log.Fail(" (CallDriver OemSecureFlash fail)");
}

// A firmware that has the function refuses to check an image at address 0.
bool FuncOemSecureFlashNoErrorOutput()
{
    LogScope log("FuncOemSecureFlashNoErrorOutput");
    const ByteVector list = BuildBlockList({ImageBlock{0, 0}});
    uint32_t ecx = 0;
    uint8_t ah = 0;
    const int status =
        CallWithRetry(0x4C, [&] { return KovraCall4Ch(list, OEM_SECURE_CHECK, ecx, ah); },
                      {KOVRA_ACCESS_PROHIBITED});
    if (status == KOVRA_ACCESS_PROHIBITED)
        return true;
    LogFailure(list, SizeOf(list), ecx, status);
    return log.Fail(" (Not support)");
}

std::optional<OemSecureResult> SMI_OemSecureFlash(ByteView image, OemSecureMode mode)
{
    LogScope log("SMI_OemSecureFlash");
    if (!FitsSecureBuffer(image, log)) {
        SetReturnCodeByError(ERROR_BEFORE_FLASH);
        return std::nullopt;
    }
    const auto result = FuncOemSecureFlash(image, mode);
    if (!result)
        log.Leave(" (CallDriver OemSecureFlash fail)");
    return result;
}

std::optional<OemSecureResult> FuncOemSecureFlash(ByteView image, OemSecureMode mode)
{
    LogScope log("FuncOemSecureFlash");
    const auto list = SecureImageMemorySetup(image);
    if (!list)
        return std::nullopt;

    uint32_t ecx = 0;
    uint8_t ah = 0;
    const int status = CallWithRetry(0x4C, [&] { return KovraCall4Ch(*list, mode, ecx, ah); },
                                     {KOVRA_SUCCESS, KOVRA_PERMISSION_DENIED});
    const bool pending = status == KOVRA_PERMISSION_DENIED;
    if (IsSmiSuccess(status) || pending) {
        return OemSecureResult{static_cast<uint8_t>(ecx), (ah & kResultAccepted) != 0,
                               (ah & kResultMayContinue) != 0, (ah & kResultFlashed) != 0, pending};
    }
    LogFailure(*list, SizeOf(*list), ecx, status);
    ReportKovraFailure(0x4C, status);
    log.Leave(" (Call KOVRA 4Ch failed)");
    return std::nullopt;
}

std::optional<ByteVector> SecureImageMemorySetup(ByteView image)
{
    LogEnterFunction("SecureImageMemorySetup");
    const auto window = ReadWindowAddress();
    if (!window)
        return std::nullopt;
    const auto address = static_cast<uint32_t>(*window);
    WriteLog("dwDataSize : 0x%X, 0x%X\n", SizeOf(image), address);
    if (image.size() > kMaxSignedImage - (address & kWindowOffsetMask)) {
        ShowMessage(MESSAGE_SECURE_BUFFER_TOO_SMALL);
        return std::nullopt;
    }

    const auto linear = MapPhysicalWindow(address, kMaxSignedImage);
    if (!linear || !WriteLinear(*linear, image)) {
        ShowMessage(MESSAGE_MAPPING_ERROR);
        return std::nullopt;
    }
    WriteLog("dwCount : 0x%X, qwAddress : 0x%X, dwDataSize : 0x%X\n", 1, address, SizeOf(image));
    return BuildBlockList({ImageBlock{image.size(), *window}});
}
