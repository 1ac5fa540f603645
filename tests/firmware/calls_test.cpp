// The buffered calls and their triggers, register for register.
#include "firmware/calls.h"
#include "firmware/item_calls.h"
#include "firmware/password_calls.h"
#include "firmware/scripted_firmware.h"
#include "firmware/signature_calls.h"
#include "firmware/trigger.h"
#include "lib/text.h"

namespace {

using namespace support;
using namespace std::string_literals;

class CallsTest : public ScriptedFirmwareTest {
protected:
    // Makes the call with fresh buffers, and tells what the firmware saw and what came back:
    //
    //     AH ECX ESI EDI / POST code and milliseconds / buffers and outputs that changed
    //
    // A register that points to a slot shows its size, led by 'a' or 'b' when it holds that buffer.
    // The firmware fills the slots behind ECX, ESI and EDI with 'C', 'S' and 'D'.
    std::string Observe(const std::function<int()>& call, uint8_t status)
    {
        a = Bytes(32, 'a');
        b = Bytes(48, 'b');
        x = y = z = u = v = 0;
        std::string seen;
        handler = [&](CpuRegisters& r) {
            seen = Format("%02X ", r.eax >> 8) + Describe(r.ecx, 'C') + ' ';
            seen += Describe(r.esi, 'S') + ' ';
            seen += Describe(r.edi, 'D') + " /";
            r = {0xA100u + status, 0, 0xC4C3C2C1, 0, 0x51, 0};
        };
        portAccesses.clear();
        const uint64_t start = pc().clock.Milliseconds();
        EXPECT_EQ(call(), status);
        for (const sim::PortAccess& access : portAccesses)
            seen += Format(" %X:%02X", access.port, access.value);
        seen += Format(" %dms /", static_cast<int>(pc().clock.Milliseconds() - start));
        seen += a.back() != 'a' ? " a="s + char(a.back()) : "";
        seen += b.back() != 'b' ? " b="s + char(b.back()) : "";
        for (const uint32_t output : {uint32_t{x}, uint32_t{y}, uint32_t{z}, u, v})
            seen += output != 0 ? Format(" %X", output) : "";
        return seen;
    }

    static std::string Describe(uint32_t value, char fill)
    {
        if (RoomAt(value) == 0)
            return Format("%X", value);
        const char first = static_cast<char>(Peek(value, 1)[0]);
        Poke(value, Bytes(RoomAt(value), fill));
        return (first == 'a' || first == 'b' ? std::string(1, first) : "") +
               Format("[%zu]", RoomAt(value));
    }

    void RefuseSlots(uint32_t first)
    {
        pc().board.dpmiFailures[sim::DpmiService::Conventional] = {{first, 0}};
    }

    Bytes a, b;
    uint8_t x = 0, y = 0, z = 0;
    uint32_t u = 0, v = 0;
};

TEST_F(CallsTest, EveryFunctionUsesItsOwnRegistersAndAnswersOnSuccessOnly)
{
#define CALL(expression) [&]() -> int { return expression; }
    // clang-format off
    const std::pair<std::function<int()>, std::string> cases[] = {
        {CALL(KovraCall10h(a, x, y, z)),    "10 0 0 a[32] / 80:60 10ms / a=D A1 C2 C1"},
        {CALL(KovraCall11h(a, b, x, u)),    "11 0 b[48] a[320] / 80:61 10ms / a=D b=S A1 C4C3C2C1"},
        {CALL(SmiFn11Basic(7, x, u)),       "11 0 0 7 / 80:61 10ms / A1 C4C3C2C1"},
        {CALL(KovraCall12h(a, b)),          "12 0 [32] [48] / 80:62 10ms / a=S b=D"},
        {CALL(KovraCall13hRaw(a, b, 2)),    "13 2 [128] [80] / 80:63 10ms / a=D b=S"},
        {CALL(KovraCall14hRaw(a, 7)),       "14 20 [32] 7 / 80:64 10ms / a=S"},
        {CALL(KovraCall15hEx(a, 7, 0)),     "15 20 a[32] 7 / 80:65 10ms /"},
        {CALL(KovraCall16h(1, 2, {})),      "16 102 [16] 0 / 80:66 10ms /"},
        {CALL(KovraCall17h(a, b)),          "17 20 a[32] [48] / 80:67 10ms / b=D"},
        {CALL(KovraCall19h(a)),             "19 1 0 a[32] / 80:70 10ms / a=D"},
        {CALL(KovraCall1Ah(2, 1)),          "1A 102 0 0 / 80:71 10ms /"},
        {CALL(KovraCall1Bh(a, 7)),          "1B 20 a[32] 7 / 80:6B 10ms /"},
        {CALL(KovraCall1Ch(x)),             "1C 0 0 0 / 80:7C 10ms / C1"},
        {CALL(KovraCall1Dh(a)),             "1D 0 a[32] 0 / 10ms /"},
        {CALL(KovraCall1Eh(a)),             "1E 0 0 a[32] / 10ms / a=D"},
        {CALL(SmiFn1F(7)),                  "1F 7 0 0 / 10ms /"},
        {CALL(KovraCall20h(a, 5, 3)),       "20 305 a[32] 20 / 80:65 10ms /"},
        {CALL(KovraCall21h(x = 3, a)),      "21 300 a[32] 0 / 10ms / a=S C1"},
        {CALL(KovraCall22h(a, b, u)),       "22 a[32] b[48] 0 / 80:60 10ms / b=S C4C3C2C1"},
        {CALL(KovraCall30h(3, a, x)),       "30 300 0 a[32] / 80:80 10ms / a=D C1"},
        {CALL(KovraCall31h(a, 5, 3)),       "31 305 a[32] 20 / 80:81 10ms /"},
        {CALL(SmiFn40(x)),                  "40 0 0 0 / 80:90 10ms / C1"},
        {CALL(KovraCall41h(a, b)),          "41 a[80] 0 0 / 10ms / b=C"},
        {CALL(KovraCall42h(5, a, 3)),       "42 305 a[32] 20 / 10ms /"},
        {CALL(KovraCall43h(a)),             "43 a[32] 0 0 / 10ms / a=C"},
        {CALL(KovraCall45h(a, a)),          "45 a[64] 0 0 / 10ms / a=C"},
        {CALL(KovraCall46h(u, a, b)),       "46 0 [32] [48] / 0ms / a=S b=D C4C3C2C1"},
        {CALL(KovraCall48h(a, b, 7, u)),    "48 7 a[32] b[48] / 10ms / b=D C4C3C2C1"},
        {CALL(KovraCall4Ch(a, 1, u, x)),    "4C 20 a[32] 1 / 10ms / A1 C1"},
        {CALL(KovraCall4Eh(u, v)),          "4E 0 0 0 / 10ms / 51 C4C3C2C1"},
        {CALL(KovraCall50h(a, u)),          "50 20 0 a[32] / 10ms / C4C3C2C1"},
        {CALL(KovraCall50hCount(7, u)),     "50 7 0 0 / 10ms / C4C3C2C1"},
        {CALL(KovraCall51h(1, 2, 3, x)),    "51 2 1 3 / 0ms / C1"},
        {CALL(KovraCallHdcpRead(a)),        "00 1 [32] 0 / 80:70 10ms / a=S"},
        {CALL(KovraCallHdcpWrite(a)),       "00 1 a[32] 0 / 80:70 10ms /"},
    };
    // clang-format on
    for (auto [call, expected] : cases) {
        EXPECT_EQ(Observe(call, KOVRA_SUCCESS), expected);
        for (size_t answer; (answer = expected.find('=')) != std::string::npos;)
            expected.erase(answer - 2, 4);
        EXPECT_EQ(Observe(call, KOVRA_READ_FAILED), expected);
    }
    EXPECT_EQ(Observe(CALL(KovraCall44h(a, b, a)), 0), "44 0 a[32] b[48] / 80:00 10ms / a=D");
    EXPECT_EQ(Observe(CALL(KovraCall44h(a, b, a)), 0x24), "44 0 a[32] b[48] / 80:24 10ms /");
    EXPECT_EQ(Observe(CALL(KovraCall48hBlock(a, 7)), 0), "48 7 a[4096] 0 / 10ms /");
#undef CALL
}

TEST_F(CallsTest, EachKindOfCallCarriesItsCommandByteAndGuard)
{
    Bytes data(16);
    KovraCall15hEx(data, 0, 1);
    KovraCallHdcpRead(data);
    KovraCallHdcpWrite(data);
    KovraItemListCall(Le32(0), data, 0x66);
    Smi47hDefaultControl();
    std::vector<std::array<uint32_t, 3>> seen;
    for (const CpuRegisters& request : requests)
        seen.push_back({request.eax, request.ebx, request.edx});
    EXPECT_EQ(seen, (std::vector<std::array<uint32_t, 3>>{{0x15EF, 0x244B3452, 0x100B2},
                                                          {0x53, kHdcpGuard, 0xB2},
                                                          {0x51, kHdcpGuard, 0xB2},
                                                          {0x66, kItemListGuard, 0xB2},
                                                          {0x47, kSignatureCallGuard, 0xB2}}));
}

TEST_F(CallsTest, MappedFormsGiveLibraryStatuses)
{
    Bytes data(72);
    const std::array<int, 3> cases[] = {{0x00, 0, 0}, {0xEF, 8, 8}, {0x2A, 22, 1}, {0x0B, 1, 1}};
    for (const std::array<int, 3>& c : cases) {
        handler = [&](CpuRegisters& r) { r.eax = c[0]; };
        Bytes tables;
        EXPECT_EQ(KovraCall14h(data, 0), c[1]);
        EXPECT_THAT(
            (std::vector{KovraCall13h(data, data, 0), KovraCall15h(0, data), KovraCall1Fh(0),
                         KovraCall17hDefault(tables), KovraCall48hBlock(data, 0)}),
            testing::Each(c[2]));
        EXPECT_EQ(tables.size(), c[0] == 0 ? 512u : 0u);
    }
}

TEST_F(CallsTest, RefusesBadArgumentsAndStaysInsideAShortBuffer)
{
    Bytes data(8);
    EXPECT_EQ(KovraCall10h({}, x, y, z), LIB_NULL_ARGUMENT);
    EXPECT_EQ(KovraCall10h(ByteSpan(data).first(0), x, y, z), LIB_BAD_ARGUMENT);
    EXPECT_EQ(KovraCall16h(2, 0, {}), LIB_BAD_ARGUMENT);
    EXPECT_EQ(KovraCall16h(0, 3, {}), LIB_BAD_ARGUMENT);
    EXPECT_TRUE(requests.empty());
    KovraCall10h(ByteSpan(data).first(4), x, y, z);
    EXPECT_EQ(data[4], 0);
    KovraCall10h(data, x, y, z);
    EXPECT_EQ(data[4], 1);
}

TEST_F(CallsTest, WithoutConventionalMemoryNothingIsSentAndNothingKept)
{
    Bytes first(0x20);
    Bytes second(0x30);
    RefuseSlots(2);
    EXPECT_EQ(KovraCall12h(first, second), LIB_OUT_OF_MEMORY);
    EXPECT_EQ(KovraCall52hList(Le32(0), first), LIB_OUT_OF_MEMORY);
    EXPECT_EQ(screen, "Allocate physical memory with size 0x30 failed! \n");
    EXPECT_EQ(Smi47hDefaultControl(), kSignatureNoSlot);

    // In 16 bits, these would be a paragraph or two.
    pc().board.dpmiFailures.clear();
    EXPECT_EQ(KovraCall15hEx(Bytes(1_MB + 16), 0, 0), LIB_OUT_OF_MEMORY);
    uint32_t length = 0xFFFFFFF0;
    EXPECT_EQ(KovraCall00hVarRead(u"A", {}, length, {}), LIB_OUT_OF_MEMORY);
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(pc().dpmi.Usage(), sim::DpmiUsage());
}

TEST_F(CallsTest, TheTailOfAShortAnswerIsZero)
{
    Bytes answer(52, 0xFF);
    EXPECT_EQ(KovraCall41h(Bytes(14, 1), answer), KOVRA_SUCCESS);
    EXPECT_EQ(answer, Concat({Bytes(14, 1), Bytes(38)}));
}

TEST(RecordsTest, BuildsRequestsAndParsesMaps)
{
    Bytes version(19);
    BuildToolVersionRecord(version);
    EXPECT_EQ(version, Concat({TextBytes("$VER"), {1, 0}, TextBytes("16a$KOVRA204"), {0xFF}}));
    BuildLibraryVersionRecord(version);
    EXPECT_EQ(Cut(version, 5, 4), Bytes(4, 0xFF));
    EXPECT_THAT(BuildFlashCompleteRecord(2),
                testing::ElementsAreArray(Concat({TextBytes("$FINISHI"), Le32(13), {2}})));

    const Bytes runs = Concat({Le16(0x10), Le16(16), Le16(0x100), Le16(31)});
    for (const Bytes& end : {Concat({Le32(0xFFFF), runs}), Concat({Le32(0), runs}), Bytes(3, 1)})
        EXPECT_EQ(ParseBlockMap(Concat({runs, end})), (FlashBlockMap{{4_KB, 16}, {64_KB, 31}}));
    EXPECT_EQ(ParseWholeRomRegions(Bytes(3840)).size(), 295u);
}

TEST_F(CallsTest, PasswordResultsComeFromTheBitsOfEax)
{
    const struct {
        uint32_t eax;
        int query, state, verify;
    } cases[] = {{0, 0, 0, 0}, {0x8000000F, 8, 8, 8}, {8, 1, 16, 1},
                 {7, 1, 1, 4}, {3, 1, 1, 22},         {1, 1, 1, 29}};
    for (const auto& c : cases) {
        handler = [&](CpuRegisters& r) { r = {.eax = r.ebx == 1 ? 0 : c.eax, .ecx = 5}; };
        uint32_t state = 0;
        EXPECT_EQ(PwdSmiQuery(), c.query);
        EXPECT_EQ(PwdSmiGetState(state), c.state);
        EXPECT_EQ(state, c.state == 0 ? 5u : 0u);
        EXPECT_EQ(PwdSmiVerify("secret"), c.verify);
    }
    handler = [](CpuRegisters& r) { r = {}; };
    EXPECT_EQ(PwdSmiQuery(), LIB_NOT_FOUND);
    EXPECT_EQ(pc().clock.Milliseconds(), 0u);
}

TEST_F(CallsTest, APasswordIsVerifiedInTwoSteps)
{
    std::vector<Bytes> passwords;
    handler = [&](CpuRegisters& r) {
        EXPECT_EQ(r.eax >> 8, uint32_t{kPasswordGuard} << 8 | 1);
        passwords.push_back(Peek(r.ebx == 1 ? r.esi : r.edi, 7));
        r.eax = 0;
    };
    EXPECT_EQ(PwdSmiVerify("secret"), LIB_SUCCESS);
    EXPECT_EQ(passwords, std::vector(2, FieldBytes("secret", 7)));
    EXPECT_EQ(requests.back().ebx, 5u);

    handler = [](CpuRegisters& r) { r.eax = 2; };
    EXPECT_EQ(PwdSmiVerify(std::string(300, 'x')), LIB_FAILURE);
    EXPECT_EQ(requests.size(), 3u);
}

TEST_F(CallsTest, ItemResultsAddUpAndDecideWhetherTheBufferComesBack)
{
    Bytes list(7);
    ASSERT_EQ(AppendOptionItem(list, 0x0102, "A"), 0);
    ASSERT_EQ(AppendOptionItem(list, 0, "BC"), 0);
    ASSERT_EQ(list, (Bytes{2, 0, 0, 0, 2, 1, 'A', 0, 0, 0, 'B', 'C', 0}));
    EXPECT_EQ(GetItemListSize(Cut(list, 0, 12)), std::nullopt);
    EXPECT_EQ(GetItemListSize(Patched(list, 0, Le32(0xFFFFFFFF))), std::nullopt);

    const struct {
        uint8_t status;
        uint32_t count;
        uint16_t first, second;
        int summary;
    } cases[] = {{0, 2, 0, 0, 0},
                 {0, 2, 2, 0, 2},
                 {0, 2, 1, 2, -1},
                 {0, 0xFFFFFFFF, 0, 0, 0},
                 {0xEF, 0, 0, 0, -1}};
    for (const auto& c : cases) {
        handler = [&](CpuRegisters& r) {
            EXPECT_EQ(Peek(r.esi, 14), Concat({{7}, list}));
            EXPECT_EQ(std::pair(r.edi, r.ecx), std::pair(r.esi + 1, r.esi + 14));
            Poke(r.esi, {9});
            Poke(r.ecx, Concat({Le32(c.count), Le16(0), Le16(c.first), Le16(0), Le16(c.second)}));
            r.eax = c.status;
        };
        Bytes buffer{7};
        EXPECT_EQ(KovraCall52hList(list, buffer), c.summary);
        EXPECT_EQ(buffer[0], c.summary == -1 ? 7 : 9);
    }
}

TEST_F(CallsTest, RecordsThatStateTheirOwnLength)
{
    Bytes record = Concat({{0}, Le32(0), Le16(8), {7}});
    handler = [&](CpuRegisters& r) {
        const Bytes uve = Concat({Bytes(16), TextBytes("$UVE")});
        EXPECT_EQ(Peek(r.edi, 48), Concat({record, uve, uve}));
        EXPECT_EQ(std::pair(r.esi, r.ecx), std::pair(r.edi + 8, r.edi + 28));
        Poke(r.edi + 1, Le32(4));
    };
    EXPECT_EQ(KovraCall52hRecord(record), KOVRA_SUCCESS);
    EXPECT_EQ(ReadU32(record, 1), 22u);
    EXPECT_EQ(KovraCall52hRecord(ByteSpan(record).first(7)), LIB_BAD_ARGUMENT);

    handler = [](CpuRegisters& r) {
        Poke(r.edi + 4, {static_cast<uint8_t>(r.ecx)});
        r.eax = KOVRA_FUN_NOT_SUPPORTED;
    };
    for (const auto& [subFunction, answer] : {std::pair(1, 1), {2, 0}, {3, 3}, {4, 0}, {5, 5}}) {
        record = Concat({Le32(5), {0}});
        EXPECT_EQ(KovraCall53h(subFunction, record), LIB_NOT_SUPPORTED);
        EXPECT_EQ(record[4], answer);
    }
    EXPECT_EQ(KovraCall53h(1, ByteSpan(record).first(4)), LIB_BAD_ARGUMENT);
}

TEST_F(CallsTest, SignatureRequestsPointIntoTheirOwnSlot)
{
    const auto words = [](std::initializer_list<uint16_t> values) {
        Bytes bytes;
        for (const uint16_t value : values)
            Extend(bytes, Le16(value));
        return bytes;
    };
    Bytes sent;
    uint32_t slot = 0;
    handler = [&](CpuRegisters& r) {
        slot = r.esi;
        sent = Peek(slot + 6, 18);
        if (RoomAt(slot) >= 34)
            Poke(slot + 22, words({22, 24, 26, 28, 30, 32}));
    };
    const Bytes arguments = words({1, 3, 2, 6, 8, 0xAA});

    Smi47hDefaultControl();
    EXPECT_EQ(Cut(sent, 0, 10), Concat({words({0x54, 0}), Le32(slot + 19), words({1})}));
    Bytes record = arguments;
    Smi47hCommand(SIGNATURE_CONTROL, record);
    EXPECT_EQ(Cut(sent, 0, 10), words({0x54, 1, 0, 0, 3}));
    Smi47hCommand(SIGNATURE_WRITE, record);
    EXPECT_EQ(sent, Concat({words({0x57, 0}), Le32(slot + 20), words({3, 6, 8, 0xAA, 0})}));
    Smi47hCommand(SIGNATURE_READ, record);
    EXPECT_EQ(sent, Concat({words({0x56, 1}), Le32(slot + 24), Le32(slot + 22), words({6, 8, 0})}));
    EXPECT_EQ(record, words({1, 22, 2, 6, 8, 24}));
    EXPECT_EQ(Smi47hCommand(SIGNATURE_READ, ByteSpan(record).first(11)), LIB_BAD_ARGUMENT);
    Smi47hCommand(SIGNATURE_GET_INFO, record);
    EXPECT_EQ(sent, Concat({words({0x55}), Le32(slot + 26), Le32(slot + 28), Le32(slot + 30),
                            Le32(slot + 32)}));
    EXPECT_EQ(record, words({30, 26, 28, 32, 0, 24}));

    handler = [](CpuRegisters& r) { r.eax = 1; };
    EXPECT_EQ(Smi47hCommand(SIGNATURE_GET_INFO, record), 1);
    EXPECT_EQ(Cut(record, 0, 10), Bytes(10));
}

} // namespace
