// The GUID, serial-number and UUID compares.
#include "smi_KVT/oem_data.h"

#include "app/config/options.h"
#include "app/report/refusal.h"
#include "smi_KVT/frame.h"
#include "smi_KVT/hooks.h"
#include "smi_KVT/rom.h"
#include "smi_KVT/variables.h"

#include <algorithm>

namespace {

namespace OemArea {
constexpr uint32_t kSerialNumber = 0;
constexpr uint32_t kSerialNumberSize = 10;
constexpr uint32_t kGuidData = 152;
constexpr uint32_t kGuidDataSize = 8;
constexpr uint32_t kUuid = 160;
constexpr uint32_t kEnd = kUuid + kGuidSize;
} // namespace OemArea

struct OemField {
    bool ArgOptions::*wanted;
    std::string ArgOptions::*text;
    std::optional<ByteVector> (*parse)(std::string_view);
    uint32_t offset;
    MessageId same;
    MessageId different;
};

constexpr OemField kFields[] = {
    {&ArgOptions::bCompareGuid, &ArgOptions::szGuidText, ParseGuidDataText, OemArea::kGuidData,
     MESSAGE_SAME_GUID, MESSAGE_COMPARE_GUID_FAILED},
    {&ArgOptions::bCompareSerial, &ArgOptions::szSerialNumber, ParseSerialNumberText,
     OemArea::kSerialNumber, MESSAGE_SAME_SN, MESSAGE_COMPARE_SN_FAILED},
    {&ArgOptions::bCompareUuid, &ArgOptions::szVariableData, ParseUuidText, OemArea::kUuid,
     MESSAGE_SAME_UUID, MESSAGE_COMPARE_UUID_FAILED},
};

bool CompareField(const OemField& field, ByteView area)
{
    if (!(g_ArgOptions.*field.wanted))
        return true;
    const auto input = field.parse(g_ArgOptions.*field.text);
    if (!input)
        return false;

    const ByteView current = Clip(area, field.offset, input->size());
    std::vector<uint32_t> both(input->begin(), input->end());
    both.insert(both.end(), current.begin(), current.end());
    ShowMessageWithValues(SameBytes(*input, current) ? field.same : field.different, both);
    return true;
}

} // namespace

bool CompareOemData(FlashRange oemBinary)
{
    if (oemBinary.begin == 0 || SizeOf(oemBinary) < OemArea::kEnd)
        return Refuse(MESSAGE_OEM_AREA_NOT_FOUND);
    // The fields stand at the start, and a larger read might not fit conventional memory.
    ByteVector area(std::min(SizeOf(oemBinary), kTransferBlockSize));
    SMI_HookPoint02();
    return SMI_ReadRom(static_cast<uint32_t>(oemBinary.begin), area) == RomRead::Done &&
           std::ranges::all_of(kFields, [&](const OemField& f) { return CompareField(f, area); });
}

std::optional<ByteVector> ParseGuidDataText(std::string_view text)
{
    auto bytes = ParseHexBytes(text, OemArea::kGuidDataSize);
    if (!bytes)
        ShowMessage(MESSAGE_GUID_DATA_LENGTH_8);
    return bytes;
}

std::optional<ByteVector> ParseSerialNumberText(std::string_view text)
{
    auto bytes = ParseHexBytes(text, OemArea::kSerialNumberSize);
    if (!bytes)
        ShowMessage(MESSAGE_SN_DATA_LENGTH_10);
    return bytes;
}
