// The update dialog of OEM Kesh.
#include "update/check/kesh_dialog.h"

#include "app/config/options.h"
#include "app/config/settings.h"
#include "app/report/console.h"
#include "app/report/log.h"
#include "app/report/messages.h"
#include "lib/text.h"
#include "smi_KVT/frame.h"
#include "smi_KVT/region_maps.h"
#include "smi_KVT/rom.h"
#include "smi_KVT/variables.h"
#include "update/check/version_compare.h"
#include "update/flash/image_buffers.h"

#include <algorithm>

namespace {

constexpr uint32_t kAttributeProtected = 1 << 0;

// A name of 16-bit characters gives the low byte of each; any other comes as it is.
std::string NarrowResellerText(ByteView data)
{
    if (data.size() < 2 || data[1] != 0)
        return ReadText(data, 0);
    std::string text;
    for (size_t i = 0; i < data.size() && data[i] != 0; i += 2)
        text += static_cast<char>(data[i]);
    return text;
}

std::optional<std::string> ReadResellerText(std::string_view name)
{
    ByteVector data;
    if (!IsSmiSuccess(SMI_VariableRead({name, kResellerGuid, kKilobyte}, data)))
        return std::nullopt;
    return NarrowResellerText(data);
}

bool AskToReplace(const ResellerNames& reseller, const VersionTexts& versions)
{
    const std::string heading =
        reseller.name || reseller.systemName
            ? Format("About to replace %s - %s BIOS.", reseller.name.value_or("").c_str(),
                     reseller.systemName.value_or("").c_str())
            : "About to replace Kesh System";
    return AskYesNo(heading + "\r\nPress 'Y' to replace \"" + versions.current + "\" BIOS with \"" +
                    versions.update + "\" BIOS\r\n");
}

ImageVerdict AcceptOrCancel(bool accepted)
{
    if (accepted)
        return ImageVerdict::Accepted;
    WaitAnyKey(GetMessageText(MESSAGE_CANCELL_UPDATE));
    ClearScreen();
    return ImageVerdict::Cancelled;
}

ImageVerdict DecideSameVersion(const ResellerNames& reseller, const VersionTexts& shown)
{
    const bool sameContents = CompareProtectedRomMapAreas();
    WriteLog("Compare contents result: %d\n", sameContents);
    if (!g_ArgOptions.bNoPause) {
        return AcceptOrCancel(AskToReplace(reseller, shown) &&
                              (!sameContents || AskContinue(GetMessageText(MESSAGE_SAME_IMAGE) +
                                                            "\r\nPress 'C' to continue anyway\n")));
    }
    if (!g_ArgOptions.bForceIt)
        ClearScreen();
    ShowMessageWithPrefix(MESSAGE_SAME_IMAGE);
    return g_ArgOptions.bForceIt ? ImageVerdict::Accepted : ImageVerdict::NotCheckable;
}

bool FlashEqualsNewImage(const WholeRomMapEntry& area)
{
    const ByteView image = NewImageAt(RangeAt(area.start, area.size));
    if (image.size() != area.size)
        return false;
    for (uint32_t offset = 0; offset < area.size; offset += kTransferBlockSize) {
        const ByteView piece = Clip(image, offset, kTransferBlockSize);
        ByteVector flash(piece.size());
        if (SMI_ReadRom(area.start + offset, flash) != RomRead::Done || !SameBytes(flash, piece))
            return false;
    }
    return true;
}

} // namespace

ImageVerdict RunKeshDialog(const VersionTexts& compared, const VersionTexts& shortTexts,
                           bool hasDcsFlashType)
{
    const ResellerNames reseller = GetResellerNames();
    const int order = CompareVersionPrefix(compared.current, compared.update);
    if (hasDcsFlashType && order < 0)
        g_ArgOptions.bNoPause = true;
    else if (hasDcsFlashType && g_IniSettings.SkipModelCheck.Enable)
        g_ArgOptions.bNoPause = g_ArgOptions.bForceIt = true;

    if (order == 0)
        return DecideSameVersion(reseller, g_ArgOptions.bForceIt ? compared : shortTexts);
    return AcceptOrCancel(g_ArgOptions.bNoPause || AskToReplace(reseller, compared));
}

ResellerNames GetResellerNames()
{
    return {ReadResellerText("P17ResellerName"), GetResellerSystemName()};
}

std::optional<std::string> GetResellerSystemName()
{
    return ReadResellerText("EfiP17ResellerSysName");
}

bool CompareProtectedRomMapAreas()
{
    return std::ranges::all_of(
        GetUsedWholeRomMap().value_or(WholeRomMap{}), [](const WholeRomMapEntry& area) {
            return (area.attribute & kAttributeProtected) == 0 || FlashEqualsNewImage(area);
        });
}
