// The byte stack, the growing arrays, the searches in memory and the argument list.
#include "lib/argument_list.h"
#include "lib/buffers.h"
#include "lib/byte_stack.h"
#include "lib/dyn_array.h"
#include "lib/runtime.h"

#include <gtest/gtest.h>
#include <numeric>

namespace {

TEST(ByteStack, KeepsItsBytesWhenItGrows)
{
    ByteStack stack;
    ByteStackInit(&stack);
    for (uint8_t i = 0; i < 33; ++i) {
        EXPECT_EQ(stack.dwCapacity, 32U);
        ByteStackPush(&stack, i);
    }
    EXPECT_EQ(stack.dwCapacity, 128U);
    EXPECT_EQ(ByteStackPeek(&stack), 32);
    for (int i = 32; i >= 0; --i)
        EXPECT_EQ(ByteStackPop(&stack), i);
    EXPECT_EQ(ByteStackPop(&stack), 0xFF);
    EXPECT_EQ(stack.dwCount, 0U);
    ByteStackFree(&stack);
}

// The address sanitizer sees a push or a terminator outside the buffer.
TEST(DynArray, HasRoomAfterAnAssignOfAnyCount)
{
    std::vector<int> numbers(16);
    std::iota(numbers.begin(), numbers.end(), 1);
    for (uint32_t count = 0; count <= 8; ++count) {
        DynArray array{};
        ASSERT_EQ(DynArrayAssign(&array, 4, sizeof(int), count, numbers.data()), DYN_ARRAY_OK);
        for (size_t i = count; i < numbers.size(); ++i)
            EXPECT_EQ(static_cast<int*>(DynArrayPush(&array, &numbers[i]))[i + 1], 0);
        const int* data = static_cast<int*>(DynArrayData(&array));
        EXPECT_EQ(std::vector(data, data + DynArrayCount(&array)), numbers);
        LibFree(array.pData);
    }
}

TEST(DynArray, ReleasesItsElementsLastFirst)
{
    static std::string released;
    released.clear();
    DynArray* array = nullptr;
    const auto release = [](void* element) { released += *static_cast<char*>(element); };
    ASSERT_EQ(DynArrayCreate(&array, 2, 1, release), DYN_ARRAY_OK);
    for (const char c : {'a', 'b', 'c'})
        DynArrayPush(array, &c);
    DynArrayClear(array, true);
    EXPECT_STREQ(static_cast<char*>(DynArrayPush(array, "d")), "d");
    DynArrayDestroy(&array, true);
    EXPECT_EQ(released, "cbad");
    EXPECT_EQ(array, nullptr);
}

TEST(DynArray, RefusesSizesThatAreZeroOrWouldWrap)
{
    DynArray* array = nullptr;
    EXPECT_EQ(DynArrayCreate(&array, 0, 4, nullptr), DYN_ARRAY_FAILED);
    EXPECT_EQ(DynArrayCreate(&array, 4, 0, nullptr), DYN_ARRAY_FAILED);
    EXPECT_EQ(DynArrayCreate(&array, 0xFFFF, 0x10000, nullptr), DYN_ARRAY_FAILED);
    EXPECT_EQ(DynArrayCreate(&array, UINT32_MAX, 1, nullptr), DYN_ARRAY_FAILED);
}

TEST(Buffers, GrowOnlyWhenFull)
{
    void* array = LibStrDup("1234567");
    EXPECT_EQ(GrowArrayByStep(array, 1, 0, 4), 0U);
    EXPECT_EQ(GrowArrayByStep(array, 1, 7, 4), 7U);
    EXPECT_EQ(GrowArrayByStep(array, 1, 8, 0), 8U);
    EXPECT_EQ(GrowArrayByStep(array, 1, 8, 4), 12U);
    EXPECT_EQ(LibMemCmp(array, "1234567\0\0\0\0", 12), 0);
    LibFree(array);
}

TEST(Buffers, HorspoolAgreesWithAPlainSearch)
{
    const std::string text = "abaabbabab\xFF"
                             "aaab";
    std::vector<std::string> patterns = {"", text + "a"};
    for (size_t i = 0; patterns[i].size() != 4; ++i) {
        for (const char c : {'a', 'b', '\xFF'})
            patterns.push_back(patterns[i] + c);
    }
    for (const std::string& pattern : patterns) {
        size_t offset = std::string::npos;
        const LibStatus status = FindBytesHorspool(AsBytes(text), AsBytes(pattern), offset);
        EXPECT_EQ(offset, text.find(pattern)) << pattern;
        EXPECT_EQ(status, offset == std::string::npos ? LIB_NOT_FOUND : LIB_SUCCESS);
    }
}

TEST(Buffers, RecordsMatchAtTheirStartOnly)
{
    const ByteView data = AsBytes(".key............key.............ke");
    const uint8_t* record = nullptr;
    EXPECT_EQ(FindRecord16(data, AsBytes("key"), &record), 0);
    EXPECT_EQ(record, &data[16]);
    EXPECT_EQ(FindRecord16(data, AsBytes("keg"), &record), -1);
}

TEST(ArgumentList, TurnsSlashesInTheProgramPathOnly)
{
    const char* arguments[] = {"c:/tools/flash.exe", "/all"};
    int count = 0;
    char** copy = nullptr;
    EXPECT_EQ(CopyArgumentList(2, arguments, &count, nullptr), LIB_NULL_ARGUMENT);
    ASSERT_EQ(CopyArgumentList(2, arguments, &count, &copy), LIB_SUCCESS);
    EXPECT_STREQ(copy[0], "c:\\tools\\flash.exe");
    EXPECT_STREQ(copy[1], "/all");
    FreeArgumentList(count, copy);
}

} // namespace
