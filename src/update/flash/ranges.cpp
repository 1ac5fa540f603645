// Sets of flash ranges.
#include "update/flash/ranges.h"

#include <algorithm>

namespace {

bool IsEmpty(FlashRange range)
{
    return range.end <= range.begin;
}

bool Overlap(FlashRange a, FlashRange b)
{
    return std::max(a.begin, b.begin) < std::min(a.end, b.end);
}

} // namespace

RangeSet SetOf(FlashRange range)
{
    return IsEmpty(range) ? RangeSet{} : RangeSet{range};
}

void AddRange(RangeSet& set, FlashRange range)
{
    if (IsEmpty(range))
        return;
    RangeSet result;
    for (const FlashRange& member : set) {
        if (member.end < range.begin || range.end < member.begin)
            result.push_back(member);
        else
            range = {std::min(range.begin, member.begin), std::max(range.end, member.end)};
    }
    result.insert(std::ranges::upper_bound(result, range.begin, {}, &FlashRange::begin), range);
    set = std::move(result);
}

void RemoveRange(RangeSet& set, FlashRange range)
{
    if (!Touches(set, range))
        return;
    RangeSet result;
    for (const FlashRange& member : set) {
        const FlashRange below{member.begin, std::min(member.end, range.begin)};
        const FlashRange above{std::max(member.begin, range.end), member.end};
        for (const FlashRange& rest : {below, above}) {
            if (!IsEmpty(rest))
                result.push_back(rest);
        }
    }
    set = std::move(result);
}

RangeSet Without(RangeSet set, const RangeSet& removed)
{
    for (const FlashRange& range : removed)
        RemoveRange(set, range);
    return set;
}

RangeSet Common(const RangeSet& a, const RangeSet& b)
{
    return Without(a, Without(a, b));
}

bool Touches(const RangeSet& set, FlashRange range)
{
    return std::ranges::any_of(set, [&](FlashRange member) { return Overlap(member, range); });
}

bool Covers(const RangeSet& set, FlashRange range)
{
    return IsEmpty(range) ||
           std::ranges::any_of(set, [&](FlashRange member) { return Contains(member, range); });
}
