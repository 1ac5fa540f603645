// The SMI handler: tells the interfaces apart, checks guards, injects failures and traces.
#include "sim/firmware/call.h"
#include "sim/heap.h"

namespace sim {
namespace {

// Command bytes of the interfaces that have no function number. The trace and the `fail` key
// know each by that byte.
constexpr uint8_t kOemPasswordCommand = 0x40;
constexpr uint8_t kHdcpWriteCommand = 0x51;
constexpr uint8_t kHdcpReadCommand = 0x53;
constexpr uint8_t kMorrowNoticeCommand = 0x74;

void DescribeNothing(Call& /*call*/) {}

void DescribePartKind(Call& call)
{
    call.fields.Byte("kind", call.Cl());
}

void DescribeRange(Call& call)
{
    call.fields.Dword("addr", call.regs.edi);
    call.fields.Dword("size", call.regs.ecx);
}

void DescribeFlashWrite(Call& call)
{
    DescribeRange(call);
    if (const uint32_t flag = call.regs.edx >> 16)
        call.fields.Text("flag", Hex(flag, 4));
}

void DescribeHook(Call& call)
{
    call.fields.Byte("cl", call.Cl());
    call.fields.Byte("ch", call.Ch());
}

void DescribeNotice(Call& call)
{
    call.fields.Byte("code", call.Cl());
}

void DescribeSizeCode(Call& call)
{
    call.fields.Byte("code", call.Ch());
}

void DescribeBlock(Call& call)
{
    call.fields.Byte("index", call.Ch());
    call.fields.Dword("size", call.regs.edi);
    call.fields.Byte("action", call.Cl());
}

void DescribeDirectImage(Call& call)
{
    call.fields.Dword(call.regs.edi == 0 ? "count" : "size", call.regs.ecx);
}

void DescribeDirectBlock(Call& call)
{
    call.fields.Dword("offset", call.regs.esi);
    call.fields.Dword("addr", call.regs.ecx);
    call.fields.Dword("size", call.regs.edi);
}

Status Acknowledge(Call& /*call*/)
{
    return Status::Success;
}

Status Decline(Call& /*call*/)
{
    return Status::NotSupported;
}

Status TakeMorrowNotice(Call& call)
{
    call.pc.ports.smiData = 1;
    return Status::Success;
}

struct Function {
    uint8_t number;
    Status (*answer)(Call&);
    void (*describe)(Call&) = DescribeNothing;
};

constexpr Function kFunctions[] = {
    {0x00, ReadVariable, DescribeVariableRead},
    {0x01, WriteVariable, DescribeVariableWrite},
    {0x10, ReportPresence},
    {0x11, ReportPlatform},
    {0x12, ReportProtection},
    {0x13, ReportFlashPart, DescribePartKind},
    {0x14, ReadFlash, DescribeRange},
    {0x15, WriteFlash, DescribeFlashWrite},
    {0x16, Complete, DescribeCompletion},
    {0x17, ReportRegions},
    {0x19, ReportBoardType, DescribeBoardType},
    {0x1A, Acknowledge, DescribeHook},
    {0x1B, InspectImagePiece, DescribeRange},
    {0x1C, ReportAntiTheft},
    {0x1D, TakeSettings},
    {0x1E, ReportWholeMap},
    {0x1F, Acknowledge, DescribeNotice},
    {0x20, WriteEc, DescribeBlock},
    {0x21, ReportEcPart, DescribeSizeCode},
    {0x22, ReadEc, DescribeEcRead},
    {0x30, ReportSpecialArea, DescribeSizeCode},
    {0x31, WriteSpecialArea, DescribeBlock},
    {0x41, AnnounceData, DescribeDataAnnouncement},
    {0x42, TakeDataBlock, DescribeBlock},
    {0x43, CheckPassword, DescribePassword},
    {0x44, GrantPermission, DescribePermission},
    {0x45, JudgeCondition, DescribeCondition},
    {0x46, ReportOemInformation},
    {0x48, TakeCapsule, DescribeCapsule},
    {0x4C, OemSecureFlash, DescribeOemSecureFlash},
    {0x50, TakeDirectImage, DescribeDirectImage},
    {0x51, WriteDirectBlock, DescribeDirectBlock},
};

Function FindFunction(uint8_t number)
{
    for (const Function& function : kFunctions)
        if (function.number == number)
            return function;
    return {number, Decline};
}

// Counts the call, and gives the status with which the board wants it to fail.
std::optional<uint8_t> InjectedFailure(Call& call, uint8_t function)
{
    const uint32_t number = ++call.state.calls[function];
    for (const Failure& failure : call.board.failures)
        if (failure.function == function && failure.calls.Covers(number))
            return failure.status;
    return std::nullopt;
}

// Each Serve function gives the number under which the call is traced.

uint8_t Serve(Call& call, const Function& function, bool guarded)
{
    function.describe(call);
    if (const std::optional<uint8_t> status = InjectedFailure(call, function.number))
        call.SetAl(*status);
    else
        call.SetAl(static_cast<uint8_t>(guarded ? function.answer(call) : Status::Prohibited));
    return function.number;
}

uint8_t ServeOemPassword(Call& call)
{
    call.fields.Byte("function", call.Ah());
    call.fields.Byte("sub", call.regs.ebx);
    const std::optional<uint8_t> status = InjectedFailure(call, kOemPasswordCommand);
    call.regs.eax = status ? *status : AnswerOemPassword(call);
    return kOemPasswordCommand;
}

uint8_t ServeCommand(Call& call)
{
    const uint8_t command = call.Al();
    const bool numbered = command == call.board.smi.value;
    const bool signedCall = call.regs.ebx == kInterfaceSignature;

    // A board may have chosen a command byte of the other interfaces; the guard then decides.
    if (!(numbered && signedCall)) {
        if (command == kHdcpReadCommand || command == kHdcpWriteCommand) {
            const auto answer = command == kHdcpReadCommand ? ReadHdcpKey : WriteHdcpKey;
            return Serve(call, {command, answer}, call.regs.ebx == kHdcpGuard);
        }
        if (command == kOemPasswordCommand && call.board.vendor == kVendorLunet)
            return ServeOemPassword(call);
        if (command == kMorrowNoticeCommand && call.board.vendor == kVendorMorrow)
            return Serve(call, {command, TakeMorrowNotice}, true);
    }
    if (numbered)
        return Serve(call, FindFunction(call.Ah()), signedCall);

    call.fields.Byte("unanswered", command);
    return signedCall ? call.Ah() : command;
}

std::optional<Ending> HandleCall(Pc& pc, CpuRegisters& registers)
{
    Call call{pc, pc.board, pc.firmware, registers};
    const uint8_t function = ServeCommand(call);
    pc.trace.Smi(function, call.fields, call.Al());
    return call.ending;
}

} // namespace

std::optional<Ending> RunSmiHandler(Pc& pc, CpuRegisters& registers)
{
    const std::optional<FunctionCall>& heapFull = pc.board.heapFullAfter;
    const uint32_t before = heapFull ? pc.firmware.calls[heapFull->function] : 0;
    const std::optional<Ending> ending = HandleCall(pc, registers);
    // Only now, when the blocks of the call itself are gone.
    if (heapFull && before != heapFull->number &&
        pc.firmware.calls[heapFull->function] == heapFull->number)
        FillProgramHeap();
    return ending;
}

} // namespace sim
