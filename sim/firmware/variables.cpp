// Functions 00h and 01h: variables, one file each in vars/.
#include "sim/firmware/call.h"

#include <cinttypes>
#include <numeric>
#include <unistd.h>

namespace sim {
namespace {

constexpr size_t kGuidSize = 16;

namespace Table {
constexpr size_t kTags = 4, kLength = 16, kAttributes = 20, kRevision = 29, kChecksum = 30;
constexpr size_t kData = 32;
constexpr uint8_t kKnownRevision = 0x10;
} // namespace Table

// Tells the tool where to put an image for function 4Ch.
namespace SecureFlashInfo {
constexpr std::string_view kFile = "SecureFlashInfo-382af2bb-ffff-abcd-aaee-cce099338877";
constexpr size_t kWindow = 4, kSize = 12;
} // namespace SecureFlashInfo

// Whatever could mean something to the host's file system becomes %XXXX.
// Empty when the name is, or when it has no terminator.
std::string VariableName(View record)
{
    std::string name;
    for (size_t offset = kGuidSize; offset + 2 <= record.size(); offset += 2) {
        const auto unit = Get<uint16_t>(record, offset);
        if (unit == 0)
            return name;
        if (unit >= ' ' && unit <= '~' && unit != '/' && unit != '%')
            name += static_cast<char>(unit);
        else
            name.append("%").append(Hex(unit, 4));
    }
    return "";
}

std::string GuidText(View guid)
{
    char text[40];
    std::snprintf(text, sizeof text, "%08" PRIx32 "-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  Get<uint32_t>(guid, 0), Get<uint16_t>(guid, 4), Get<uint16_t>(guid, 6), guid[8],
                  guid[9], guid[10], guid[11], guid[12], guid[13], guid[14], guid[15]);
    return text;
}

struct Request {
    Status status;
    std::string fileName;
    Buffer header;
    Buffer data;
};

Request ReadRequest(const Call& call)
{
    const View nameRecord = call.Slot(call.regs.esi);
    const std::string name = VariableName(nameRecord);
    const Buffer header = call.Record(call.regs.edi, Table::kData, kInterfaceSignatureText);
    if (name.empty() || header.empty() || !HasTag(header, "$Var$Tbl", Table::kTags))
        return {Status::BadFormat};
    if (header[Table::kRevision] != Table::kKnownRevision)
        return {Status::BadRevision};

    const Buffer room = call.Slot(call.regs.edi).subspan(Table::kData);
    const auto length = Get<uint32_t>(header, Table::kLength);
    if (length > room.size())
        return {Status::BadFormat};
    return {Status::Success, name + '-' + GuidText(nameRecord), header, room.first(length)};
}

std::optional<Bytes> LoadVariable(const Call& call, const std::string& fileName)
{
    std::optional<Bytes> value = LoadFile(call.board.Path("vars/" + fileName));
    if (!value && fileName == SecureFlashInfo::kFile && call.Has(Feature::OemSecure)) {
        value.emplace(SecureFlashInfo::kSize);
        Put<uint64_t>(*value, SecureFlashInfo::kWindow, call.board.secureWindow);
    }
    return value;
}

} // namespace

void DescribeVariableRead(Call& call)
{
    call.fields.Text("name", VariableName(call.Slot(call.regs.esi)));
    if (const View header = call.Record(call.regs.edi, Table::kData); !header.empty())
        call.fields.Dword("size", Get<uint32_t>(header, Table::kLength));
}

void DescribeVariableWrite(Call& call)
{
    DescribeVariableRead(call);
    if (const View header = call.Record(call.regs.edi, Table::kData); !header.empty())
        call.fields.Dword("attributes", Get<uint32_t>(header, Table::kAttributes));
}

Status ReadVariable(Call& call)
{
    const Request request = ReadRequest(call);
    if (request.status != Status::Success)
        return request.status;
    const std::optional<Bytes> value = LoadVariable(call, request.fileName);
    if (!value)
        return Status::NotFound;

    Put<uint32_t>(request.header, Table::kLength, value->size());
    if (value->size() > request.data.size())
        return static_cast<Status>(call.board.shortVariableStatus);
    PutBytes(request.data, 0, *value);
    return Status::Success;
}

Status WriteVariable(Call& call)
{
    const Request request = ReadRequest(call);
    if (request.status != Status::Success)
        return request.status;
    const uint32_t checksum = Get<uint16_t>(request.header, Table::kChecksum);
    if (std::accumulate(request.data.begin(), request.data.end(), checksum) % 0x10000 != 0)
        return Status::BadChecksum;

    const std::string path = call.board.Path("vars/" + request.fileName);
    if (request.data.empty() && !Exists(path))
        return Status::NotFound;
    const bool done =
        request.data.empty() ? unlink(path.c_str()) == 0 : StoreFile(path, request.data);
    return done ? Status::Success : Status::VariableAccess;
}

} // namespace sim
