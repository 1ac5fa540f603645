// Which bytes of the flash an update writes, and which it keeps.
#include "update/flash/write_plan.h"

#include "app/config/options.h"
#include "app/config/settings.h"
#include "update/flash/block_table.h"
#include "update/flash/carried_data.h"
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

// Places that the update leaves as the flash has them: regions and areas that keep their place,
// and the data that an earlier run has moved already.
RangeSet PlacesThatStay()
{
    RangeSet places = PrivateRegionsInPlace();
    for (const CarryOver& move : PrivateRegionMoves()) {
        if (move.from == move.to)
            AddRange(places, move.from);
    }
    for (const CarryOver& move : g_LoadedImage.regionMoves) {
        if (move.from == move.to)
            AddRange(places, move.from);
    }
    for (const CarriedData& move : g_CarriedData) {
        if (move.source == CarrySource::NewPlace || move.source == CarrySource::Firmware)
            AddRange(places, move.places.to);
    }
    return places;
}

// The places that moving data leaves, and that the update may write over.
RangeSet PlacesLeft()
{
    RangeSet places;
    for (const CarriedData& move : g_CarriedData) {
        const bool named = !move.tagged && g_bKeepOldPlaces;
        if ((move.source == CarrySource::OldPlace && !named) ||
            move.source == CarrySource::NewPlace)
            AddRange(places, move.places.from);
    }
    return places;
}

RangeSet KeptRanges()
{
    RangeSet kept = Without(g_ReservedRanges.privateRegions, PlacesLeft());
    if (g_bKeepOldPlaces) {
        AddRange(kept, g_FlashPrivateRegionTable);
        for (const CarriedData& move : g_CarriedData) {
            if (!move.tagged)
                AddRange(kept, move.places.from);
        }
    }
    for (const FlashRange& area : g_ReservedRanges.protectedAreas)
        AddRange(kept, area);
    for (const FlashRange& place : PlacesThatStay())
        AddRange(kept, place);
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

FlashRange NewPrivateRegionTable()
{
    return g_NewPrivateRegionTable;
}
