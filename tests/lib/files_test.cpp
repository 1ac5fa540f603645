// The whole-file loaders and the start-file services, on a drive of their own.
#include "lib/file_loaders.h"
#include "lib/owned.h"
#include "lib/start_files.h"
#include "sim/process.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

class OnDrive : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(drive_ / "tools/flash");
        setenv("KOVRA_DRIVE", drive_.c_str(), 1);
        fs::current_path(drive_ / "tools/flash");
        sim::InstallPc(nullptr); // the next one reads the environment afresh
        // Nothing may run unless the root of C: is that folder.
        char directory[kStartFilePathSize];
        ASSERT_STRCASEEQ(GetCurrentDir(directory, sizeof directory), "C:\\tools\\flash");
    }

    void TearDown() override
    {
        sim::InstallPc(nullptr);
        unsetenv("KOVRA_DRIVE");
        fs::current_path(home_);
        fs::remove_all(drive_);
    }

    void Put(const std::string& name, const std::string& content) const
    {
        std::ofstream(drive_ / name, std::ios::binary) << content;
    }

    Files AllFiles() const
    {
        Files files;
        for (const auto& entry : fs::recursive_directory_iterator(drive_)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream stream(entry.path(), std::ios::binary);
            files[entry.path().lexically_relative(drive_)] = {std::istreambuf_iterator(stream), {}};
        }
        return files;
    }

    const fs::path home_ = fs::current_path();
    const fs::path drive_ =
        fs::canonical(testing::TempDir()) / ("k4r-drive-" + std::to_string(getpid()));
};

using FileLoaders = OnDrive;
using StartFiles = OnDrive;

TEST_F(FileLoaders, BinaryKeepsEveryByte)
{
    for (const std::string& content : {std::string("a\r\n\0b", 5), std::string()}) {
        Put("data", content);
        uint8_t* data = nullptr;
        uint32_t size = 99;
        ASSERT_EQ(ReadWholeFileBinary("\\data", &data, &size), LIB_SUCCESS);
        EXPECT_EQ(std::string(data, data + size), content);
        LibFree(data);
    }
}

TEST_F(FileLoaders, TextLosesItsCarriageReturns)
{
    Put("text", "a\r\nb\r");
    char* text = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(ReadWholeFileNoCR("\\text", &text, &size), LIB_SUCCESS);
    EXPECT_EQ(Owned(text), "a\nb");
    EXPECT_EQ(size, 3U);
    ASSERT_EQ(LoadFileAndAppendText("\\text", "+\r", &text, &size), LIB_SUCCESS);
    EXPECT_EQ(Owned(text), "a\nb+\r");
    EXPECT_EQ(size, 6U);
}

TEST_F(FileLoaders, EachHasItsOwnStatuses)
{
    uint8_t* data = nullptr;
    char* text = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(ReadWholeFileBinary("none", nullptr, &size), LIB_NULL_ARGUMENT);
    EXPECT_EQ(ReadWholeFileBinary("none", &data, &size), LIB_CANNOT_OPEN);
    EXPECT_EQ(ReadFileToNewBuffer("none", &data, &size), LIB_FAILURE);
    EXPECT_EQ(ReadWholeFileText("none", &text, &size), LIB_FAILURE);
    EXPECT_EQ(LoadFileAndAppendText("none", "x", &text, &size), LIB_FAILURE);
}

TEST_F(StartFiles, InstallSetsTheOldFileAside)
{
    char path[kStartFilePathSize];
    ASSERT_EQ(GetAutoexecPath(START_FILE_BACKUP, path), LIB_SUCCESS);
    EXPECT_STREQ(path, "C:\\autoexec.bak");

    Put("autoexec.bat", "mine");
    Put("autoexec.bak", "stale");
    ASSERT_EQ(InstallAutoexecCommand(nullptr, "flash.exe"), 0);
    EXPECT_STRCASEEQ(AllFiles()["autoexec.bat"].c_str(), "C:\ncd tools\\flash\nflash.exe");
    EXPECT_EQ(AllFiles()["autoexec.bak"], "mine");
}

TEST_F(StartFiles, TheUsersFilesSurviveAnySequence)
{
    constexpr int kCalls = 4;
    const char* const paths[] = {nullptr, "other.bat"};
    for (const bool hasStartFile : {false, true}) {
        Put("tools/flash/other.bat", "also mine");
        if (hasStartFile)
            Put("autoexec.bat", "mine");
        const Files before = AllFiles();

        // Two bits for each call: which routine, and which path.
        for (int sequence = 0; sequence < 1 << (2 * kCalls); ++sequence) {
            for (int call = 0; call < kCalls; ++call) {
                const int bits = sequence >> (2 * call);
                const char* path = paths[bits & 1];
                ASSERT_EQ(bits & 2 ? InstallAutoexecCommand(path, "go") : RestoreAutoexec(path), 0);
            }
            RestoreAutoexec(nullptr);
            ASSERT_EQ(AllFiles(), before) << sequence;
        }
    }
}

TEST_F(StartFiles, TheCommandGoesAlsoWhenTheBackupHasGone)
{
    for (const char* path : {static_cast<const char*>(nullptr), "other.bat"}) {
        SCOPED_TRACE(path == nullptr ? "autoexec.bat" : path);
        const std::string start = path == nullptr ? "autoexec.bat" : "tools/flash/other.bat";
        Put(start, "mine");
        Put("unrelated.txt", "kept");
        Files expected = AllFiles();
        expected.erase(start);

        ASSERT_EQ(InstallAutoexecCommand(path, "go"), 0);
        ASSERT_TRUE(fs::remove(drive_ / "autoexec.bak"));
        EXPECT_EQ(RestoreAutoexec(path), 0);
        EXPECT_EQ(AllFiles(), expected);

        // A start file that the user has put there since is the user's.
        Put(start, "mine");
        ASSERT_EQ(InstallAutoexecCommand(path, "go"), 0);
        ASSERT_TRUE(fs::remove(drive_ / "autoexec.bak"));
        Put(start, "new and mine");
        EXPECT_EQ(RestoreAutoexec(path), 0);
        expected[start] = "new and mine";
        EXPECT_EQ(AllFiles(), expected);
        fs::remove(drive_ / start);
    }
}

TEST_F(StartFiles, RestoreWorksFromAnotherDirectory)
{
    Put("tools/flash/start.bat", "mine");
    Put("start.bat", "unrelated");
    const Files before = AllFiles();
    ASSERT_EQ(InstallAutoexecCommand("start.bat", "go"), 0);
    fs::current_path(drive_);
    RestoreAutoexec("start.bat");
    EXPECT_EQ(AllFiles(), before);
}

TEST_F(StartFiles, AFailureIsReportedAndLosesNothing)
{
    Put("autoexec.bat", "mine");
    const Files before = AllFiles();
    EXPECT_EQ(WriteAutoexecCommand("\\none\\start.bat", "go"), LIB_FAILURE);
    EXPECT_EQ(WriteAutoexecCommand(nullptr, "go"), LIB_NULL_ARGUMENT);
    EXPECT_EQ(WriteAutoexecCommand("\\autoexec.bat", nullptr), LIB_NULL_ARGUMENT);
    EXPECT_EQ(InstallAutoexecCommand(nullptr, nullptr), -1);
    EXPECT_EQ(InstallAutoexecCommand(std::string(80, 'a').c_str(), "go"), -1);

    fs::create_directories(drive_ / "autoexec.bak/in-the-way");
    EXPECT_EQ(InstallAutoexecCommand(nullptr, "go"), -1);
    RestoreAutoexec(nullptr);

    fs::create_directory(std::string(80, 'd'));
    fs::current_path(std::string(80, 'd'));
    EXPECT_EQ(WriteAutoexecCommand("\\autoexec.bat", "go"), LIB_BAD_DIRECTORY);
    EXPECT_EQ(InstallAutoexecCommand(nullptr, "go"), -1);
    EXPECT_EQ(AllFiles(), before);
}

} // namespace
