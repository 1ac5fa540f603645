// The common routines and the whole-file routines.
#include "CommFunc/common.h"
#include "CommFunc/files.h"
#include "app/front_end_test.h"

#include <csignal>
#include <sys/resource.h>

using namespace testing;
using namespace std::string_view_literals;

namespace {

class Common : public FrontEndTest {};
class Files : public FrontEndTest {};

// A disk on which no file can grow beyond a size.
class SmallDisk {
public:
    explicit SmallDisk(rlim_t maxFileSize)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        const rlimit limit{maxFileSize, saved_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~SmallDisk() { setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};

TEST_F(Common, Numbers)
{
    const struct {
        const char* text;
        uint32_t lenient;
        bool wellFormed;
    } cases[] = {
        {" 0x1F", 0x1F, true}, {"00FFFFffff", 0xFFFFFFFF, true}, {"1g", 1, false},
        {"XX", 0xFF, false},   {"123456789", 0x23456789, false}, {"0X", 0, false},
        {"", 0, false},
    };
    for (const auto& [text, lenient, wellFormed] : cases) {
        EXPECT_EQ(HexStrToUint(text), lenient) << text;
        EXPECT_EQ(ParseHexNumber(text), wellFormed ? std::optional(lenient) : std::nullopt) << text;
    }

    EXPECT_EQ(SizeCodeToBytes(9), 0x2000000U);
    EXPECT_EQ(SizeCodeToBytes(10), 0U);
    EXPECT_EQ(BytesToSizeCode(0x1000000), 8);
    EXPECT_EQ(BytesToSizeCode(0x2000000), 0xFF);
}

TEST_F(Common, GuidText)
{
    const std::pair<const char*, Guid> good[] = {
        {"8BE4DF61-93CA-11D2-aa0d-00E098032B8C",
         {0x8BE4DF61, 0x93CA, 0x11D2, {0xAA, 0x0D, 0x00, 0xE0, 0x98, 0x03, 0x2B, 0x8C}}},
        // The numbers are read as far as they go, and cut to their field.
        {"1234-5678-9ABC-DEF0-123456789ABC",
         {0x00001234, 0x5678, 0x9ABC, {0xDE, 0xF0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}}},
        {"123456789-G-12345-X0123-0123456789ABCDEF",
         {0x23456789, 0x0000, 0x2345, {0xF0, 0x12, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}}},
        {"8BE4DF61-93CG-11D2-AA0D-00E098032B8C",
         {0x8BE4DF61, 0x093C, 0x11D2, {0xAA, 0x0D, 0x00, 0xE0, 0x98, 0x03, 0x2B, 0x8C}}},
    };
    for (const auto& [text, guid] : good)
        EXPECT_EQ(GuidStringToStructure(text), guid) << text;

    const struct {
        const char* text;
        const char* detail;
    } cases[] = {
        {"", "(1)"},
        {"8BE4DF61", "(1)"},
        {"8BE4DF61-93CA-11D2", "(3)"},
        {"8BE4DF61-93CA-11D2-AA0D", "(4)"},
        {"8BE4DF61-93CA-11D2-AA0-00E098032B8C", "(3)"},
        {"8BE4DF61-93CA-11D2-AA0D-00E098032B8", "(4)"},
    };
    for (const auto& c : cases)
        EXPECT_THAT(Screen([&] { EXPECT_EQ(GuidStringToStructure(c.text), std::nullopt); }),
                    HasSubstr(std::string("GUID argument format incorrect.  ") + c.detail));
}

TEST_F(Common, WideTextIsNarrowed)
{
    for (const auto& [bytes, text] : {std::pair{"A\0B\0C\0\0\0junk"sv, "ABC"sv},
                                      {"A\0\0\0junk"sv, "A"sv},
                                      {"A\0B"sv, "AB"sv},
                                      {"AB\0C\0"sv, "AB"sv},
                                      {""sv, ""sv}}) {
        ByteVector buffer(bytes.begin(), bytes.end());
        EXPECT_EQ(UnicodeToAscii(buffer), text);
        EXPECT_EQ(UnicodeToAsciiInPlace(buffer), text.size());
        EXPECT_EQ(ReadText(buffer, 0), text);
    }
}

TEST_F(Common, Text)
{
    std::string text = "a-a-a";
    EXPECT_EQ(ReplaceSubString(text, "a", "b", false), 1U);
    EXPECT_EQ(ReplaceSubString(text, "a", "aa", true), 2U);
    EXPECT_EQ(text, "b-aa-aa");
    EXPECT_THAT(SplitString("a,,b", ','), FieldsAre(ElementsAre("a", "b"), 3));

    EXPECT_EQ(Screen([] {
                  EXPECT_EQ(TrimQuoteStr("plain\""), "plain\"");
                  EXPECT_EQ(TrimQuoteStr("\"a b\""), "a b");
                  EXPECT_EQ(TrimQuoteStr("\""), "");
              }),
              "Variable name is a b\nVariable name is \n");
}

TEST_F(Files, ReadingReportsWhatItIsAskedTo)
{
    Put("data", "abc");
    Put("empty", "");
    std::filesystem::create_directory(board.disk.Path("folder"));
    HeapBlock block;
    const auto read = [&](const char* path, unsigned flags, bool expected) {
        return Screen([&] { EXPECT_EQ(ReadFileToBuffer(path, block, flags), expected) << path; });
    };

    EXPECT_EQ(read("data", READ_REPORT_SUCCESS, true),
              "Read file successfully.  (path=\"data\")\n");
    EXPECT_EQ(read("none", READ_REPORT_SUCCESS, false), "");
    EXPECT_EQ(read("none", READ_REPORT_ERRORS, false),
              "Error: Open file failed.  (path=\"none\")\n");
    EXPECT_EQ(read("empty", READ_REPORT_ERRORS, false), "Error: File size is 0  (empty)\n");
    EXPECT_THAT(read("folder", READ_REPORT_ERRORS, false), StartsWith("Error: "));
    EXPECT_EQ(AsText(block.Bytes()), "abc");
}

TEST_F(Files, AShortReadIsAFailure)
{
    // The kernel gives its attribute files the size of a page, whatever they hold.
    const char* attribute = "/sys/devices/system/cpu/online";
    if (!std::filesystem::exists(attribute) || std::filesystem::file_size(attribute) < 4096)
        GTEST_SKIP() << "no file here is shorter than it claims";

    std::filesystem::create_symlink(attribute, board.disk.Path("short"));
    HeapBlock block;
    EXPECT_EQ(Screen([&] { EXPECT_FALSE(ReadFileReportErrors("short", block)); }),
              "Error: Read file failed.  (path=\"short\")\n");
}

TEST_F(Files, SavingReplacesTheFileAndTouchesNoOther)
{
    Put("K4R$$000.TMP", "somebody's");
    EXPECT_TRUE(SaveFile("rom.bin", AsBytes("the first")));
    EXPECT_TRUE(SaveFile("rom.bin", AsBytes("second")));
    EXPECT_EQ(Contents("rom.bin"), "second");
    EXPECT_EQ(Contents("K4R$$000.TMP"), "somebody's");
    EXPECT_THAT(board.disk.Files(), SizeIs(2));
}

TEST_F(Files, AFailedSaveIsReportedAndLosesNothing)
{
    Put("old.bin", "precious");
    std::filesystem::create_directory(board.disk.Path("folder"));
    std::filesystem::create_symlink("/dev/full", board.disk.Path("full"));
    const ByteVector large(100000, 0xAA);
    const auto save = [this](const char* path, ByteView data) {
        return Screen([&] {
            const SmallDisk disk(4096);
            EXPECT_FALSE(SaveFile(path, data)) << path;
        });
    };

    EXPECT_THAT(save("old.bin", large), HasSubstr("write failed, path=\"old.bin\""));
    EXPECT_THAT(save("new.bin", large), HasSubstr("write failed"));
    EXPECT_THAT(save("full", AsBytes("shows only on close")), HasSubstr("write failed"));
    EXPECT_THAT(save("folder", AsBytes("x")), HasSubstr("Open file failed.  (path=\"folder\")"));
    EXPECT_THAT(save("none\\a.bin", AsBytes("x")), HasSubstr("Open file failed."));
    EXPECT_FALSE(WriteBufferToFile("full", AsBytes("x"), false));

    EXPECT_EQ(Contents("old.bin"), "precious");
    EXPECT_THAT(board.disk.Files(), Each(AnyOf("old.bin", "full")));
}

TEST_F(Files, CopyRemovesTheSourceOnlyAfterAGoodWrite)
{
    Put("source", "tail");
    Put("target", "head ");
    EXPECT_FALSE(CopyFileData("none\\target", "source", true));
    EXPECT_TRUE(CopyFileData("target", "source", true));
    EXPECT_EQ(Contents("target"), "head tail");
    EXPECT_FALSE(IsFileReadable("source"));
}

} // namespace
