// Function 11h: platform information.
#include "smi_KVT/platform_info.h"

#include "CommFunc/files.h"
#include "app/config/options.h"
#include "app/config/settings.h"
#include "app/config/vendor.h"
#include "app/report/log.h"
#include "lib/text.h"
#include "smi_KVT/frame.h"

namespace {

namespace PlatformInfoRecord {
constexpr uint32_t kModel = 0;
constexpr uint32_t kModelSize = 64;
constexpr uint32_t kVersion = 64;
constexpr uint32_t kVersionSize = 256;
} // namespace PlatformInfoRecord

namespace Extended {
constexpr std::string_view kRequestTag = "$BUFFER_";
constexpr std::string_view kAnswerTag = "$EXTINFO";
constexpr uint32_t kCount = 8; // in the request: the buffer's size
constexpr uint32_t kItems = 12;
constexpr uint32_t kSize = 256;
} // namespace Extended

namespace Item {
constexpr uint32_t kType = 0;
constexpr uint32_t kLength = 1;
constexpr uint32_t kData = 5;
constexpr uint8_t kBuildText = 2;
constexpr uint32_t kMaxBuildText = 64;
} // namespace Item

constexpr uint8_t kFeatureModelCheck = 1 << 0;
constexpr uint8_t kFeatureExtendedFlags = 1 << 7;
constexpr uint32_t kExtendedAllowAlp = 1 << 0;

struct FeatureOption {
    uint8_t bit;
    bool ArgOptions::*option;
};

constexpr FeatureOption kFeatureOptions[] = {
    {1 << 1, &ArgOptions::bVersionCheck}, {1 << 2, &ArgOptions::bSameVersionAllowed},
    {1 << 3, &ArgOptions::bVerifyFile},   {1 << 4, &ArgOptions::bNoIdDisplay},
    {1 << 5, &ArgOptions::bHideVersion},  {1 << 6, &ArgOptions::bDisableCompare},
};

struct PlatformAnswer {
    int status;
    uint8_t features;
    uint32_t extendedFeatures;
    std::array<uint8_t, kPlatformInfoRecordSize> record;
    std::array<uint8_t, Extended::kSize> extended;
};

PlatformAnswer AskPlatform()
{
    PlatformAnswer answer{};
    WriteTag(answer.extended, 0, Extended::kRequestTag);
    WriteU32(answer.extended, Extended::kCount, Extended::kSize);
    answer.status = CallWithRetry(0x11, [&] {
        return KovraCall11h(answer.record, answer.extended, answer.features,
                            answer.extendedFeatures);
    });
    return answer;
}

bool CheckAnswer(const PlatformAnswer& answer)
{
    if (IsSmiSuccess(answer.status))
        return true;
    LogToFile("PopError11: edi:%p, ah:%X, al:%X\n", static_cast<const void*>(answer.record.data()),
              answer.features, answer.status);
    return ReportKovraFailure(0x11, answer.status);
}

ByteView FindBuildText(ByteView extended)
{
    if (!HasTag(extended, 0, Extended::kAnswerTag))
        return {};
    ByteView item = Clip(extended, Extended::kItems);
    for (uint32_t left = ReadU32(extended, Extended::kCount); left > 0 && !item.empty(); --left) {
        const ByteView data = Clip(item, Item::kData, ReadU32(item, Item::kLength));
        if (ReadU8(item, Item::kType) == Item::kBuildText)
            return Clip(data, 0, Item::kMaxBuildText);
        item = Clip(item, Item::kData + data.size());
    }
    return {};
}

std::string TextOf(ByteView field)
{
    return OrNotAvailable(UnicodeToAscii(field));
}

BiosIdentity IdentityOf(const PlatformAnswer& answer)
{
    using namespace PlatformInfoRecord;
    return {TextOf(Clip(answer.record, kModel, kModelSize)),
            TextOf(Clip(answer.record, kVersion, kVersionSize)),
            TextOf(FindBuildText(answer.extended))};
}

std::string HexRun(ByteView bytes)
{
    std::string text;
    for (const uint8_t byte : bytes)
        text += Format("%X", byte);
    return text;
}

void LogAnswer(const PlatformAnswer& answer)
{
    if (!IsLoggingToFile())
        return;
    LogToFile("KOVRA 11h OK\n");
    LogToFile("Model Name  %s\n\n",
              HexRun(Clip(answer.record, PlatformInfoRecord::kModel, 9)).c_str());
    LogToFile("Model Version %s\n\n",
              HexRun(Clip(answer.record, PlatformInfoRecord::kVersion, 7)).c_str());
    LogToFile("Model Check %X\n", answer.features);
    WriteBufferToFile("MODEL.txt", answer.record, true);
}

void ApplyFeatures(const PlatformAnswer& answer)
{
    if ((answer.features & kFeatureExtendedFlags) != 0)
        g_ArgOptions.bPlatformFeature = (answer.extendedFeatures & kExtendedAllowAlp) != 0;
    LogToFile("Model Check Flag: %X, Extend Flag: %X, Allow ALP: %d\n", answer.features,
              answer.extendedFeatures, g_ArgOptions.bPlatformFeature);

    if (g_IniSettings.Platform_Check.Flag == PLATFORM_CHECK_AS_FIRMWARE_SAYS)
        g_ArgOptions.bModelCheck = (answer.features & kFeatureModelCheck) != 0;
    for (const FeatureOption& feature : kFeatureOptions) {
        if ((answer.features & feature.bit) != 0)
            g_ArgOptions.*feature.option = true;
    }
    if (IsVendorId(kVendorKesh))
        g_ArgOptions.bModelCheck = !g_ArgOptions.bForceType;
}

void ClearFeatures()
{
    g_ArgOptions.bModelCheck = false;
    for (const FeatureOption& feature : kFeatureOptions)
        g_ArgOptions.*feature.option = feature.option == &ArgOptions::bSameVersionAllowed;
}

} // namespace

std::optional<BiosIdentity> SMI_GetPlatformInfo()
{
    LogScope log("SMI_GetPlatformInfo");
    if (g_IniSettings.FlatForceFlash.Enable) {
        ClearFeatures();
        return BiosIdentity{};
    }
    g_ArgOptions.bSameVersionAllowed = true;
    const PlatformAnswer answer = AskPlatform();
    if (!CheckAnswer(answer)) {
        log.Leave(" (KOVRA 11h failed)");
        return std::nullopt;
    }
    LogAnswer(answer);
    ApplyFeatures(answer);
    return IdentityOf(answer);
}

std::optional<BiosIdentity> SMI_QueryPlatformInfo()
{
    if (g_IniSettings.FlatForceFlash.Enable)
        return BiosIdentity{};
    const PlatformAnswer answer = AskPlatform();
    if (IsSmiSuccess(answer.status))
        return IdentityOf(answer);
    ShowKovraFailure(0x11);
    return std::nullopt;
}

std::optional<std::string> SMI_GetPlatformModel()
{
    const PlatformAnswer answer = AskPlatform();
    if (!CheckAnswer(answer))
        return std::nullopt;
    return IdentityOf(answer).model;
}
