// The version data table.
#include "update/image/bvdt.h"

#include "app/report/log.h"
#include "lib/text.h"
#include "update/image/tags.h"

#include <algorithm>

namespace {

// A fixed field is valid when a '$' stands in front of it.
namespace Field {
constexpr uint32_t kBuildDate = 6;
constexpr uint32_t kBuildTime = 10;
constexpr uint32_t kBiosVersion = 14;
constexpr uint32_t kProduct = 39;
constexpr uint32_t kCcbVersion = 65;
} // namespace Field

constexpr uint32_t kMaxBiosVersion = 24;
constexpr uint32_t kMaxProduct = 24;
constexpr uint32_t kMaxCcbVersion = 25;
constexpr uint32_t kMaxOpLabel = 31;
constexpr size_t kMaxProtectedAreas = 20;
constexpr int kCentury = 2000;

uint8_t ReadBcd(ByteView data, uint32_t offset)
{
    const uint8_t byte = ReadU8(data, offset);
    return static_cast<uint8_t>((byte >> 4) * 10 + (byte & 0x0F));
}

template <typename Triple>
Triple ReadBcdTriple(ByteView data, uint32_t offset)
{
    return {ReadBcd(data, offset), ReadBcd(data, offset + 1), ReadBcd(data, offset + 2)};
}

void ReadFixedFields(ByteView table, BvdtInfo& info)
{
    const auto valid = [&](uint32_t field) { return HasTag(table, field - 1, "$"); };
    if (valid(Field::kBuildDate))
        info.buildDate = ReadBcdTriple<BvdtDate>(table, Field::kBuildDate);
    if (valid(Field::kBuildTime))
        info.buildTime = ReadBcdTriple<BvdtTime>(table, Field::kBuildTime);
    if (valid(Field::kBiosVersion))
        info.biosVersion = ReadText(table, Field::kBiosVersion, kMaxBiosVersion);
    if (valid(Field::kProduct))
        info.product = ReadText(table, Field::kProduct, kMaxProduct);
    if (valid(Field::kCcbVersion))
        info.ccbVersion = ReadText(table, Field::kCcbVersion, kMaxCcbVersion);
}

void ReadTaggedItems(ByteView table, BvdtInfo& info)
{
    if (const TagSearch tag = FindKovraSig(table)) {
        info.hasProtect = true;
        info.protect = ParseRegionList(Clip(table, tag->end));
        info.protect.resize(std::min(info.protect.size(), kMaxProtectedAreas));
    }
    if (const TagSearch tag = FindMscVerSig(table)) {
        const int version = ReadU16(table, tag->end);
        info.compiler = Format("VC %d.%d", version / 100 - 6, version % 100 / 10);
    }
    if (const TagSearch tag = FindVerExSig(table))
        info.verEx = ReadText(table, tag->end);
    if (const TagSearch tag = FindProdExSig(table))
        info.prodEx = ReadText(table, tag->end);
    if (const TagSearch tag = FindCcbVexSig(table))
        info.ccbVerEx = ReadText(table, tag->end);
    if (const TagSearch tag = FindRDateSig(table))
        info.releaseDate = ReadBcdTriple<BvdtDate>(table, tag->end);
    if (const TagSearch tag = FindOpLabelSig(table))
        info.opLabel = ReadText(table, tag->end, kMaxOpLabel);
}

void LogList(const char* subject, const std::string& list)
{
    if (!list.empty())
        LogToFile("Multiple %s : %s \r\n", subject, list.c_str());
}

void LogBvdtInfo(const BvdtInfo& info)
{
    LogToFile("Build Date(YY/MM/DD) : %d/%d/%d\r\n", info.buildDate.year + kCentury,
              info.buildDate.month, info.buildDate.day);
    LogToFile("Build Time(HH:MM:SS) : %d:%d:%d\r\n", info.buildTime.hour, info.buildTime.minute,
              info.buildTime.second);
    LogToFile("BIOS Version : %s\r\n", info.biosVersion.c_str());
    LogToFile("Product Name : %s\r\n", info.product.c_str());
    LogToFile("CCB Version : %s\r\n", info.ccbVersion.c_str());
    if (info.hasProtect)
        LogToFile("Protected Areas :\r\n");
    int number = 0;
    for (const RegionMapEntry& area : info.protect) {
        LogToFile("%d. Type = 0x%02x, Add = 0x%08x, size = 0x%08x, act = 0x%02x\r\n", ++number,
                  area.type, area.address, area.size, area.attribute);
    }
    LogToFile("Compiler Version : %s\r\n", info.compiler.c_str());
    LogList("BIOS Version", info.verEx);
    LogList("Product Name", info.prodEx);
    LogList("CCB Version", info.ccbVerEx);
    LogToFile("Release Date(YY/MM/DD) : %d/%d/%d\r\n", info.releaseDate.year + kCentury,
              info.releaseDate.month, info.releaseDate.day);
    LogToFile("KESH Optional Version : %s \r\n", info.opLabel.c_str());
}

// An empty item keeps its place, so that the lists stay in step with one another.
size_t PositionInList(std::string_view list, std::string_view wanted)
{
    for (size_t position = 0; !list.empty() && !wanted.empty(); ++position) {
        const std::string_view item = list.substr(0, list.find(','));
        if (item == wanted)
            return position;
        list.remove_prefix(std::min(item.size() + 1, list.size()));
    }
    return 0;
}

// An item that is missing or empty gives way to the list's first, and that to the fixed field.
std::string ItemOfList(std::string_view list, size_t position, const std::string& fixedField)
{
    std::string_view rest = list;
    for (; position > 0 && !rest.empty(); --position)
        rest.remove_prefix(std::min(rest.find(','), rest.size() - 1) + 1);
    std::string_view item = rest.substr(0, rest.find(','));
    if (item.empty())
        item = TakeToken(list, ",");
    return item.empty() ? fixedField : std::string(item);
}

} // namespace

std::optional<BvdtInfo> GetBvdtInfoFromBuffer(ByteView image)
{
    LogScope log("GetBvdtInfoFromBuffer");
    const TagSearch start = FindBvdtSig(image);
    const TagSearch end = FindEndOfBvdtSig(image);
    if (!start || !end || end->offset <= start->offset) {
        log.Leave(!start ? " (BVDT not found)"
                  : !end ? " (BVDT not found (End Signature))"
                         : " (BVDT Table Size not current)");
        return std::nullopt;
    }
    const ByteView table = Clip(image, start->offset, end->offset - start->offset);
    BvdtInfo info{};
    ReadFixedFields(table, info);
    ReadTaggedItems(table, info);
    LogBvdtInfo(info);
    return info;
}

BiosIdentity IdentityForModel(const BvdtInfo& info, std::string_view platformModel)
{
    const std::string build = Format("%02d/%02d/20%02d %02d:%02d:%02d", info.buildDate.month,
                                     info.buildDate.day, info.buildDate.year, info.buildTime.hour,
                                     info.buildTime.minute, info.buildTime.second);
    if (info.prodEx.empty())
        return {info.product, info.biosVersion, build};
    const size_t position = PositionInList(info.prodEx, platformModel);
    return {ItemOfList(info.prodEx, position, info.product),
            ItemOfList(info.verEx, position, info.biosVersion), build};
}
