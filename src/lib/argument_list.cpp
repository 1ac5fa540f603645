// A private copy of a program's arguments.
#include "lib/argument_list.h"

#include "lib/runtime.h"

#include <algorithm>

LibStatus CopyArgumentList(int count, const char* const* arguments, int* copyCount, char*** copy)
{
    if (arguments == nullptr || copyCount == nullptr || copy == nullptr)
        return LIB_NULL_ARGUMENT;
    if (count < 0)
        return LIB_BAD_ARGUMENT;
    // Like the runtime's own list, the copy ends with a null.
    char** list = LibNewArray<char*>(static_cast<size_t>(count) + 1);
    if (list == nullptr)
        return LIB_OUT_OF_MEMORY;

    for (int i = 0; i < count; ++i) {
        list[i] = LibStrDup(arguments[i]);
        if (list[i] == nullptr) {
            FreeArgumentList(i, list);
            return LIB_OUT_OF_MEMORY;
        }
    }
    if (count > 0)
        std::replace(list[0], list[0] + LibStrLen(list[0]), '/', '\\');
    *copyCount = count;
    *copy = list;
    return LIB_SUCCESS;
}

void FreeArgumentList(int count, char** arguments)
{
    if (arguments == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        LibFree(arguments[i]);
    LibFree(arguments);
}
