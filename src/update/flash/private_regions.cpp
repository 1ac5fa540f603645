// Private regions, and their move from one build's places to another's.
#include "update/flash/private_regions.h"

#include "app/report/messages.h"
#include "update/flash/carried_data.h"
#include "update/flash/image_buffers.h"
#include "update/image/tags.h"

#include <algorithm>

RegionList g_RomPrivateRegions;
RegionList g_FilePrivateRegions;
RegionList g_FwPrivateRegions;
const RegionList* g_pOldPrivateRegions = &g_FwPrivateRegions;
const RegionList* g_pNewPrivateRegions = &g_FwPrivateRegions;
bool g_bPrivateRegionMoved;
PrivateMapChange g_PrivateMapChange = PrivateMapChange::None;
FlashRange g_FlashPrivateRegionTable;

namespace {

bool IsMovable(const RegionMapEntry& entry)
{
    return entry.type == REGION_PRIVATE;
}

size_t CountLeadingMovable(const RegionList& list)
{
    return static_cast<size_t>(std::ranges::find_if_not(list, IsMovable) - list.begin());
}

} // namespace

void InitEntryTables()
{
    g_RomPrivateRegions.clear();
    g_FilePrivateRegions.clear();
    g_FwPrivateRegions.clear();
    g_bPrivateRegionMoved = false;
    g_PrivateMapChange = PrivateMapChange::None;
    g_FlashPrivateRegionTable = {};
}

bool ParsePrivateRegionMap(ByteView image, RegionList& list, bool movable)
{
    const auto tag = FindKovraSig(image);
    if (!tag) {
        ShowMessage(MESSAGE_SIG_NOT_FOUND, " ($KOVRA)");
        return false;
    }
    list = ParseRegionList(Clip(image, tag->end));
    std::erase_if(list, [&](const RegionMapEntry& entry) { return IsMovable(entry) != movable; });
    list.resize(std::min(list.size(), kMaxPrivateRegions));
    return true;
}

std::optional<FlashRange> FindPrivateRegionTable(ByteView image)
{
    const auto tag = FindKovraSig(image);
    if (!tag)
        return std::nullopt;
    uint64_t end = tag->end;
    while (Holds(image, end, kRegionEntrySize) && image[end] != REGION_END)
        end += kRegionEntrySize;
    return FlashRange{tag->offset, std::min<uint64_t>(end + kRegionEntrySize, image.size())};
}

PrivateMapChange ComparePrivateRegionMaps(const RegionList& oldList, const RegionList& newList)
{
    const size_t count = CountLeadingMovable(oldList);
    if (count != CountLeadingMovable(newList))
        return PrivateMapChange::CountDiffers;

    PrivateMapChange change = PrivateMapChange::None;
    for (size_t k = 0; k < count; ++k) {
        if (oldList[k].size > newList[k].size)
            return PrivateMapChange::Shrunk;
        if (oldList[k].size < newList[k].size || oldList[k].address != newList[k].address)
            change = PrivateMapChange::Moved;
    }
    return change;
}

std::vector<CarryOver> PrivateRegionMoves()
{
    std::vector<CarryOver> moves;
    if (!g_bPrivateRegionMoved)
        return moves;
    for (size_t k = 0; k < CountLeadingMovable(*g_pOldPrivateRegions); ++k) {
        const RegionMapEntry& old = (*g_pOldPrivateRegions)[k];
        moves.push_back({RangeAt(old.address, old.size),
                         RangeAt((*g_pNewPrivateRegions)[k].address, old.size)});
    }
    return moves;
}

RangeSet GrownPartsOfRegions()
{
    RangeSet grown;
    if (!g_bPrivateRegionMoved)
        return grown;
    for (size_t k = 0; k < CountLeadingMovable(*g_pOldPrivateRegions); ++k) {
        const RegionMapEntry& old = (*g_pOldPrivateRegions)[k];
        const RegionMapEntry& now = (*g_pNewPrivateRegions)[k];
        if (now.size > old.size)
            AddRange(grown, RangeAt(now.address + old.size, now.size - old.size));
    }
    return grown;
}

RangeSet PrivateRegionsInPlace()
{
    RangeSet places;
    if (g_PrivateMapChange != PrivateMapChange::None)
        return places;
    for (size_t k = 0; k < CountLeadingMovable(*g_pOldPrivateRegions); ++k)
        AddRange(places,
                 RangeAt((*g_pOldPrivateRegions)[k].address, (*g_pOldPrivateRegions)[k].size));
    return places;
}

void PreservePrivateRegions()
{
    CopyPlacesThatStay(false);
    for (const CarriedData& move : g_CarriedData) {
        if (!move.tagged && move.source == CarrySource::OldPlace)
            WriteBytes(NewImageAt(move.places.to), 0, CurrentRomAt(move.places.from));
    }
}
