// Which bytes of the flash an update writes, and which it keeps.
#include "update/flash/write_plan.h"

#include "app/config/options.h"
#include "app/config/settings.h"
#include "update/flash/block_table.h"
#include "update/flash/image_buffers.h"

#include <algorithm>

LoadedImage g_LoadedImage;
ReservedRanges g_ReservedRanges;
SecureBootRanges g_SecureBootRanges;
std::vector<SecureDataMapEntry> g_SecureDataMap;

namespace {

RangeSet g_RangesToWrite;
FlashRange g_NewPrivateRegionTable;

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
    for (const FlashRange& place : PlacesLeftBehind())
        RemoveRange(kept, place);
    for (const FlashRange& area : g_ReservedRanges.protectedAreas)
        AddRange(kept, area);
    // A second run after one that moved them finds the regions in their new places already.
    for (const FlashRange& region : PrivateRegionsInPlace())
        AddRange(kept, region);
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

// The flash would go on naming old places that hold other data by then: the new list is not
// written, or the old one is kept and would still be found first.
bool LosesTable(const CarryOver& move)
{
    return move.from != move.to && Touches(g_RangesToWrite, move.from) &&
           (!Covers(g_RangesToWrite, g_NewPrivateRegionTable) ||
            !Covers(g_RangesToWrite, g_FlashPrivateRegionTable));
}

std::vector<CarryOver> AllMoves()
{
    std::vector<CarryOver> moves = PrivateRegionMoves();
    moves.insert(moves.end(), g_LoadedImage.regionMoves.begin(), g_LoadedImage.regionMoves.end());
    return moves;
}

void FindNewPrivateRegionTable()
{
    g_NewPrivateRegionTable = {};
    const auto table = FindPrivateRegionTable(NewImageAt(WholePart()));
    if (g_bPrivateRegionMoved && table)
        g_NewPrivateRegionTable = RangeAt(g_dwRomBase + table->begin, SizeOf(*table));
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
    FindNewPrivateRegionTable();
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
    const std::vector<CarryOver> moves = AllMoves();
    return std::ranges::any_of(moves, IsLost) ||
           std::ranges::any_of(PrivateRegionMoves(), LosesTable);
}

WriteTurn WriteTurnOf(FlashRange block, bool startsVersionTable)
{
    const RangeSet blockSet = SetOf(block);
    const auto holds = [&](FlashRange range) { return Touches(blockSet, range); };
    const std::vector<CarryOver> moves = AllMoves();
    if (std::ranges::any_of(moves,
                            [&](const CarryOver& m) { return m.from != m.to && holds(m.from); }))
        return WriteTurn::Late;
    const bool holdsTable = g_bPrivateRegionMoved &&
                            (holds(g_FlashPrivateRegionTable) || holds(g_NewPrivateRegionTable));
    return startsVersionTable || holdsTable ? WriteTurn::Tables : WriteTurn::Early;
}

FlashRange NewPrivateRegionTable()
{
    return g_NewPrivateRegionTable;
}
