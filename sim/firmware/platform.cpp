// Functions 10h, 11h, 19h, 1Ch, 1Dh and 46h: what the platform is, and the settings it is told.
#include "sim/firmware/call.h"

namespace sim {
namespace {

namespace Presence {
constexpr size_t kAc = 0, kBattery = 1, kBatteryBound = 2, kFlags1 = 3, kFlags2 = 7, kVendor = 11;
constexpr size_t kSize = 13;
constexpr size_t kFilter = 32;
} // namespace Presence

namespace Filter {
constexpr size_t kLength = 8, kData = 12;
}

namespace Platform {
constexpr size_t kModelSize = 64, kSize = 320;
}

namespace Extended {
constexpr size_t kCapacity = 8, kCount = 8, kItemType = 12, kItemLength = 13, kItemData = 17;
constexpr size_t kTextSize = 64, kSize = kItemData + kTextSize;
constexpr uint8_t kTextItem = 2;
} // namespace Extended

constexpr size_t kBoardTypeSize = 100;

namespace OemInformation {
constexpr size_t kLength = 4, kData = 8, kAnswerSize = 42, kSize = 280;
}

// A text that fills its field has no terminator.
void PutWideText(Buffer field, std::string_view text)
{
    Fill(field, 0);
    for (size_t i = 0; i < std::min(text.size(), field.size() / 2); ++i)
        field[2 * i] = text[i];
}

Status AnswerExtendedBuffer(Call& call)
{
    const Buffer buffer = call.Record(call.regs.esi, Extended::kSize);
    if (buffer.empty())
        return Status::BufferTooSmall;
    if (IsAll(buffer, 0))
        return Status::Success;
    const auto capacity = Get<uint32_t>(buffer, Extended::kCapacity);
    if (capacity < Extended::kSize || call.Record(call.regs.esi, capacity, "$BUFFER_").empty())
        return Status::BadFormat;

    if (call.board.extendedInfo) {
        PutText(buffer, 0, "$EXTINFO");
        Put<uint32_t>(buffer, Extended::kCount, 1);
        buffer[Extended::kItemType] = Extended::kTextItem;
        Put<uint32_t>(buffer, Extended::kItemLength, Extended::kTextSize);
        PutWideText(buffer.subspan(Extended::kItemData), *call.board.extendedInfo);
    }
    return Status::Success;
}

// The words of a function 19h request, with NULs between them.
std::optional<std::string_view> RequestWords(const Call& call)
{
    const std::string_view list = AsText(call.Record(call.regs.edi, kBoardTypeSize));
    const size_t end = list.find(std::string_view("\0\xFF", 2));
    if (end == std::string_view::npos)
        return std::nullopt;
    return list.substr(0, end);
}

} // namespace

// A caller that wants only the power state passes a short buffer, and gets no filter.
Status ReportPresence(Call& call)
{
    const Board& board = call.board;
    if (call.Record(call.regs.edi, Presence::kSize, "$VER").empty())
        return Status::BadFormat;
    const Buffer answer = call.Slot(call.regs.edi);
    Fill(answer, 0);
    answer[Presence::kAc] = board.ac;
    answer[Presence::kBattery] = board.battery;
    answer[Presence::kBatteryBound] = board.batteryBound;
    Put<uint32_t>(answer, Presence::kFlags1, board.platformFlags[0]);
    Put<uint32_t>(answer, Presence::kFlags2, board.platformFlags[1]);
    Put<uint16_t>(answer, Presence::kVendor, board.vendor);

    const size_t filterLength = Filter::kData + board.filter.size();
    if (!board.filter.empty() && Presence::kFilter + filterLength <= answer.size()) {
        const Buffer filter = answer.subspan(Presence::kFilter);
        PutText(filter, 0, "$CMDFILT");
        Put<uint32_t>(filter, Filter::kLength, filterLength);
        PutBytes(filter, Filter::kData, board.filter);
    }
    call.SetAh(board.supported);
    call.SetCh(board.interfaceVersion >> 8);
    call.SetCl(board.interfaceVersion);
    return Status::Success;
}

Status ReportPlatform(Call& call)
{
    const Buffer record = call.Record(call.regs.edi, Platform::kSize);
    if (record.empty())
        return Status::BufferTooSmall;
    if (call.regs.esi != 0)
        if (const Status status = AnswerExtendedBuffer(call); status != Status::Success)
            return status;

    const FirmwareIdentity& identity = call.pc.flash.Identity();
    PutWideText(record.first(Platform::kModelSize), identity.model);
    PutWideText(record.subspan(Platform::kModelSize), identity.version);
    call.SetAh(call.board.features);
    call.regs.ecx = call.board.extendedFlags;
    return Status::Success;
}

void DescribeBoardType(Call& call)
{
    std::string words(RequestWords(call).value_or(""));
    std::replace(words.begin(), words.end(), '\0', ',');
    if (!words.empty())
        call.fields.Text("words", words);
}

Status ReportBoardType(Call& call)
{
    if (call.Cl() != 1 || !RequestWords(call))
        return Status::BadFormat;
    std::string list;
    for (const std::string& word : call.board.boardTypes)
        list.append(word) += '\0';
    if (list.empty())
        list += '\0';
    list += static_cast<char>(kEndMark);
    if (list.size() > kBoardTypeSize)
        return Status::BufferTooSmall;
    PutText(call.Slot(call.regs.edi), 0, list);
    return Status::Success;
}

Status ReportAntiTheft(Call& call)
{
    call.SetCl(call.board.antiTheft);
    return Status::Success;
}

// The request has neither a length nor a terminator, but every entry closes with a bracket.
Status TakeSettings(Call& call)
{
    const View slot = call.Slot(call.regs.esi);
    if (slot.empty())
        return Status::BadFormat;
    const std::string_view text = TextUpToNul(slot);
    StoreFile(call.board.Path("received/settings.txt"),
              AsBytes(text.substr(0, text.rfind(']') + 1)));
    return Status::Success;
}

Status ReportOemInformation(Call& call)
{
    const Buffer answer = call.Record(call.regs.esi, OemInformation::kSize);
    const Buffer second = call.Record(call.regs.edi, OemInformation::kSize);
    if (answer.empty() || second.empty())
        return Status::BufferTooSmall;
    Fill(answer, 0);
    Fill(second, 0);
    PutText(answer, 0, "$BBO");
    Put<uint32_t>(answer, OemInformation::kLength, OemInformation::kAnswerSize);
    PutText(answer, OemInformation::kData, call.board.oemInfo);
    return Status::Success;
}

} // namespace sim
