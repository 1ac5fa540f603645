// Runs the tool against a firmware that lies.
//
// The input picks a task and a board in its first bytes. The rest is lies: each names a call by its
// number in the run, and overwrites part of a register or of a buffer in the answer.
#include "sample_pc.h"

#include <cstring>

using namespace fuzz;

namespace {

struct Task {
    const char* arguments;
    const char* settings = "";
};

constexpr Task kTasks[] = {
    {"NEW.FD"},
    {"NEW.FD -prm -ra -db"},
    {"NEW.FD -rm -all"},
    {"NEW.FD -spv -spn -acb"},
    {"NEW.FD -df -mc -u"},
    {"NEW.FD -s -sdt -mfg -forceit -nopause", "[AutoWakeup]\nFlag=1\n"},
    {"NEW.FD -e:1000,1800,FFFFE000"},
    {"NEW.FD -ec:EC.BIN -ecc -ecv"},
    {"NEW.FD -cm:EC.BIN"},
    {"NEW.FD -pwd:secret",
     "[PasswordCheck]\nPasswordCheckEnable=1\n[CommonFlash]\nErrorMsg01=No\n"},
    {"NEW.FD", "[Bios_Version_Check]\nFlag=1\nCheckByBios=1\n[Others]\nUpdateVariableDB=1\n"
               "FileNameForUpdateVariableDB=KEY.BIN\n"},
    {"NEW.FD", "[MULTI_FD]\nFlag=1\nFD#01=ID,SAMPLE,NEW.FD\n[ForceFlash]\nUseBvdtRomMap=1\n"},
    {"BIOS.FD"},
    {"SIGNED.FD"},
    {"SIGNED.FD -df"},
    {"PFAT.FD"},
    {"KEY.BIN -pbi:A -pwd:secret"},
    {"EC.BIN -ecp -ecc -ecv"},
    {"OUT.BIN -ecr"},
    {"OUT.BIN -g"},
    {"OUT.BIN -g -bios"},
    {"OUT.BIN -rh"},
    {"Setup -rv"},
    {"Setup -rb:OUT.BIN"},
    {"Setup -ev"},
    {"-edt4f:KEY.BIN"},
    {"-sc"},
    {"-pq -priv"},
    {"-pr"},
    {"-rmp"},
    {"-se:English"},
    {"-uu:00112233445566778899AABBCCDDEEFF"},
};

using Register = uint32_t CpuRegisters::*;

struct Place {
    Register where;
    bool buffer; // the memory that the request's register points to
};

constexpr Place kPlaces[] = {
    {&CpuRegisters::edi, true},  {&CpuRegisters::esi, true},  {&CpuRegisters::ecx, true},
    {&CpuRegisters::eax, false}, {&CpuRegisters::ebx, false}, {&CpuRegisters::ecx, false},
    {&CpuRegisters::edx, false}, {&CpuRegisters::esi, false}, {&CpuRegisters::edi, false},
};

constexpr uint8_t kRepeats = 0x80;
// A firmware that stays busy is polled for half a minute, which is too long for every input.
constexpr uint32_t kMostLyingCalls = 1000;

struct Lie {
    uint8_t call; // with kRepeats, also all later calls of the same function
    Place place;
    uint16_t offset;
    Bytes data;
    std::optional<uint16_t> repeatsFor;
};

void Tell(const Lie& lie, const CpuRegisters& request, CpuRegisters& answer, sim::Pc& pc)
{
    if (!lie.place.buffer) {
        auto* bytes = reinterpret_cast<uint8_t*>(&(answer.*lie.place.where));
        Overwrite({bytes, sizeof(uint32_t)}, lie.offset % sizeof(uint32_t), lie.data);
    } else if (const sim::Buffer buffer = pc.dpmi.ConventionalFrom(request.*lie.place.where);
               !buffer.empty()) {
        Overwrite(buffer, lie.offset % buffer.size(), lie.data);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    Input input(bytes, size);
    const Task& task = input.OneOf(kTasks);
    SamplePc sample;
    sample.AddOtherFiles();
    sample.disk.WriteText("platform.ini", task.settings);
    sample.Vary(input);
    if (std::strstr(task.arguments, "-rm "))
        sample.AddMovingArea();

    std::vector<Lie> lies;
    while (!input.Ended())
        lies.push_back({input.Byte(), input.OneOf(kPlaces), input.Word(), input.Counted()});

    uint32_t call = 0;
    sample.pc.afterSmi = [&](const CpuRegisters& request, CpuRegisters& answer, sim::Pc& pc) {
        const auto function = static_cast<uint16_t>(request.eax);
        for (Lie& lie : lies) {
            const bool due = call == (lie.call & ~kRepeats);
            if (due && (lie.call & kRepeats))
                lie.repeatsFor = function;
            if (due || (lie.repeatsFor == function && call < kMostLyingCalls))
                Tell(lie, request, answer, pc);
        }
        ++call;
    };
    sample.Run(task.arguments);
    return 0;
}
