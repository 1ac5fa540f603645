// Which bytes of the flash an update writes, and which it keeps.
#include "update/flash/write_plan.h"

#include "app/config/options.h"
#include "app/config/settings.h"
#include "update/flash/block_table.h"

#include <algorithm>

LoadedImage g_LoadedImage;
ReservedRanges g_ReservedRanges;
SecureBootRanges g_SecureBootRanges;
std::vector<SecureDataMapEntry> g_SecureDataMap;

namespace {

RangeSet g_RangesToWrite;

void SetRangesToWrite(RangeSet ranges)
{
    g_RangesToWrite = std::move(ranges);
    SetAllBlockSkipFlags(true);
    for (const FlashRange& range : g_RangesToWrite)
        MarkBlockRange(range, false);
}

RangeSet KeptRanges()
{
    RangeSet kept = g_ReservedRanges.privateRegions;
    // A region that is carried to a new place needs its old one no longer. One that keeps its
    // place stays kept: its bytes are those of the flash either way.
    for (const CarryOver& move : PrivateRegionMoves()) {
        if (move.from != move.to)
            RemoveRange(kept, move.from);
    }
    for (const FlashRange& area : g_ReservedRanges.protectedAreas)
        AddRange(kept, area);
    if (g_ArgOptions.bAllowAlp)
        return kept;

    // Each of these overrides what stands before it.
    if (!g_IniSettings.SkipSecureBootProtectNV.Enable)
        AddRange(kept, g_SecureBootRanges.nvStorage);
    if (g_IniSettings.SecurityFlashFactoryUpdate.UpdateNvStorage)
        RemoveRange(kept, g_SecureBootRanges.nvStorage);
    if (g_IniSettings.SecurityFlashFactoryUpdate.UpdateFactoryCopy)
        RemoveRange(kept, g_SecureBootRanges.factoryCopy);
    return kept;
}

bool UsesSecureDataRule()
{
    return HasSecureDataOption() && g_LoadedImage.mode != LoadMode::UpdateBlock;
}

bool IsLost(const CarryOver& move)
{
    return move.from != move.to && Touches(g_RangesToWrite, move.from) &&
           !Covers(g_RangesToWrite, move.to);
}

} // namespace

RangeSet RequestedRanges()
{
    if (!UsesSecureDataRule())
        return g_LoadedImage.selected;
    RangeSet areas;
    for (const SecureDataMapEntry& area : g_SecureDataMap)
        AddRange(areas, area.range);
    return Common(areas, g_LoadedImage.provided);
}

void PlanBlockWrites()
{
    if (UsesSecureDataRule())
        ProcessSecureDataBlock();
    else if (g_LoadedImage.mode == LoadMode::Image && !g_IniSettings.FlatForceFlash.Enable)
        MarkReservedBlock();
    else
        SetRangesToWrite(RequestedRanges());
}

const RangeSet& RangesToWrite()
{
    return g_RangesToWrite;
}

void MarkReservedBlock()
{
    SetRangesToWrite(Without(RequestedRanges(), KeptRanges()));
}

void ProcessSecureDataBlock()
{
    g_ReservedRanges = {};
    SetRangesToWrite(RequestedRanges());
}

bool PlanLosesCarriedData()
{
    return std::ranges::any_of(PrivateRegionMoves(), IsLost) ||
           std::ranges::any_of(g_LoadedImage.regionMoves, IsLost);
}
