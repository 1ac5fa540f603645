// Functions 43h, 44h and 45h and the OEM password interface: whether an update may go ahead.
#include "sim/firmware/call.h"

namespace sim {
namespace {

namespace Password {
constexpr size_t kLength = 8, kMode = 12, kRequired = 12, kText = 13, kVerdict = 13, kSize = 269;
constexpr uint8_t kAsk = 0, kCheck = 1;
} // namespace Password

// Seven items of a tag, a value and an end mark; the values of the first three are single bytes.
namespace Permission {
constexpr size_t kAc = 1, kDc = 4, kGauge = 7, kSize = 803, kSwitchesSize = 256;
constexpr uint8_t kByteItems = 3, kItems = 7;
} // namespace Permission

namespace Condition {
constexpr size_t kLength = 8, kType = 12, kFormat = 13, kDataLength = 14, kData = 16;
constexpr size_t kResult = 12, kAnswerSize = 13;
constexpr uint8_t kHighestFormat = 3;
} // namespace Condition

namespace OemPassword {
constexpr uint8_t kStateFunction = 0, kCheckFunction = 1;
constexpr uint32_t kQuery = 0, kEnter = 1, kVerify = 5, kState = 0x80;
constexpr uint32_t kWrong = 1, kLocked = 2, kBadArgument = 4, kNotSupported = 0x80000080;
constexpr size_t kTextSize = 64;
} // namespace OemPassword

// The values are those of function 43h.
enum class Verdict : uint8_t { Correct, TryAgain, NoMoreTries };

Verdict TryPassword(Call& call, std::string_view typed)
{
    const Board& board = call.board;
    uint32_t& wrong = call.state.wrongPasswords;
    const auto usedUp = [&] { return board.passwordTries != 0 && wrong >= board.passwordTries; };
    if (!usedUp() && (board.password.empty() || typed == board.password))
        return Verdict::Correct;
    ++wrong;
    return usedUp() ? Verdict::NoMoreTries : Verdict::TryAgain;
}

// The last item may be cut short by the end of the request.
bool HasPermissionItems(View request)
{
    for (uint8_t tag = 1; tag <= Permission::kItems; ++tag) {
        if (request.size() < 3 || request[0] != tag)
            return false;
        const size_t end =
            tag <= Permission::kByteItems ? 2 : AsText(request).find(static_cast<char>(kEndMark));
        if (end == std::string_view::npos || request[end] != kEndMark)
            return tag == Permission::kItems;
        request = request.subspan(end + 1);
    }
    return true;
}

} // namespace

void DescribePassword(Call& call)
{
    if (const View record = call.Record(call.regs.ecx, Password::kSize); !record.empty())
        call.fields.Byte("mode", record[Password::kMode]);
}

Status CheckPassword(Call& call)
{
    const Buffer record = call.Record(call.regs.ecx, Password::kSize, "$PASSWDI");
    if (record.empty() || Get<uint32_t>(record, Password::kLength) != Password::kSize ||
        record[Password::kMode] > Password::kCheck)
        return Status::BadFormat;
    if (record[Password::kMode] == Password::kAsk) {
        record[Password::kRequired] = !call.board.password.empty();
    } else {
        const Verdict verdict = TryPassword(call, TextUpToNul(record.subspan(Password::kText)));
        record[Password::kVerdict] = static_cast<uint8_t>(verdict);
    }
    return Status::Success;
}

uint32_t AnswerOemPassword(Call& call)
{
    using namespace OemPassword;
    CpuRegisters& regs = call.regs;
    if (regs.eax >> 16 != kPasswordGuard)
        return kNotSupported;
    if (call.Ah() == kStateFunction && regs.ebx == kState) {
        regs.ecx = !call.board.password.empty();
        return 0;
    }
    if (call.Ah() != kCheckFunction)
        return kNotSupported;

    switch (regs.ebx) {
    case kQuery:
        regs.ecx = 1;
        return 0;
    case kEnter:
        return call.Record(regs.esi, kTextSize).empty() ? kBadArgument : 0;
    case kVerify: {
        constexpr uint32_t kByVerdict[] = {0, kWrong, kLocked};
        const View text = call.Record(regs.edi, kTextSize);
        return text.empty() ? kBadArgument
                            : kByVerdict[static_cast<int>(TryPassword(call, TextUpToNul(text)))];
    }
    default:
        return kNotSupported;
    }
}

void DescribePermission(Call& call)
{
    if (const View request = call.Record(call.regs.esi, Permission::kSize); !request.empty()) {
        call.fields.Byte("ac", request[Permission::kAc]);
        call.fields.Byte("dc", request[Permission::kDc]);
        call.fields.Byte("gauge", request[Permission::kGauge]);
    }
}

Status GrantPermission(Call& call)
{
    if (!call.board.permit)
        return Status::NotSupported;
    const Buffer answer = call.Record(call.regs.edi, Permission::kSwitchesSize);
    if (answer.empty() || !HasPermissionItems(call.Record(call.regs.esi, Permission::kSize)))
        return Status::BadFormat;
    size_t offset = 0;
    for (const uint16_t word : *call.board.permit) {
        Put<uint16_t>(answer, offset, word);
        offset += sizeof word;
    }
    return Status::Success;
}

void DescribeCondition(Call& call)
{
    if (const View request = call.Record(call.regs.ecx, Condition::kData); !request.empty()) {
        call.fields.Byte("type", request[Condition::kType]);
        call.fields.Byte("format", request[Condition::kFormat]);
        call.fields.Dword("size", Get<uint16_t>(request, Condition::kDataLength));
    }
}

Status JudgeCondition(Call& call)
{
    const Buffer record = call.Record(call.regs.ecx, Condition::kData, "$CHKCNDI");
    if (record.empty() || record[Condition::kFormat] > Condition::kHighestFormat)
        return Status::BadFormat;
    const size_t length = Condition::kData + Get<uint16_t>(record, Condition::kDataLength);
    if (Get<uint32_t>(record, Condition::kLength) != length ||
        call.Record(call.regs.ecx, length).empty())
        return Status::BadFormat;

    const Bytes& verdicts = call.board.verdicts;
    PutText(record, 0, "$CHKCNDO");
    Put<uint32_t>(record, Condition::kLength, Condition::kAnswerSize);
    record[Condition::kResult] =
        verdicts[std::min<size_t>(call.state.conditions++, verdicts.size() - 1)];
    return Status::Success;
}

} // namespace sim
