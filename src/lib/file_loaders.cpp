// Whole files in new buffers.
#include "lib/file_loaders.h"

#include "lib/file.h"
#include "lib/runtime.h"

#include <algorithm>
#include <memory>

namespace {

template <typename Byte>
struct Loaded {
    LibStatus status = LIB_FAILURE;
    std::unique_ptr<Byte, void (*)(void*)> data{nullptr, LibFree};
    size_t size = 0;
};

template <typename Byte>
LibStatus HandOver(Loaded<Byte> loaded, Byte** buffer, uint32_t* size)
{
    *buffer = loaded.data.release();
    if (size != nullptr)
        *size = static_cast<uint32_t>(loaded.size);
    return loaded.status;
}

// Only in binary mode does the size of a file say how much a read must deliver.
template <typename Byte>
Loaded<Byte> Load(const char* path, bool binary)
{
    File file = path == nullptr ? File() : File(path, binary ? "rb" : "r+");
    if (!file)
        return {LIB_CANNOT_OPEN};
    const std::optional<uint32_t> size = file.Size();
    if (!size)
        return {LIB_SHORT_READ};

    Loaded<Byte> loaded{LIB_SUCCESS};
    loaded.data.reset(LibNewArray<Byte>(*size + 1));
    if (!loaded.data)
        return {LIB_OUT_OF_MEMORY};
    loaded.size = LibFread(loaded.data.get(), 1, *size, file.Stream());
    if (std::ferror(file.Stream()) != 0 || (binary && loaded.size != *size))
        return {LIB_SHORT_READ};
    loaded.data.get()[loaded.size] = 0;
    return loaded;
}

Loaded<char> LoadText(const char* path)
{
    Loaded<char> text = Load<char>(path, false);
    if (text.status != LIB_SUCCESS)
        return {LIB_FAILURE};
    return text;
}

Loaded<char> LoadTextWithoutCR(const char* path)
{
    Loaded<char> text = LoadText(path);
    char* begin = text.data.get();
    char* end = std::remove(begin, begin + text.size, '\r');
    std::fill(end, begin + text.size, '\0');
    text.size = static_cast<size_t>(end - begin);
    return text;
}

Loaded<char> Appended(const Loaded<char>& head, const char* tail)
{
    if (head.status != LIB_SUCCESS)
        return {head.status};
    Loaded<char> whole{LIB_SUCCESS};
    whole.size = head.size + LibStrLen(tail) + 1;
    whole.data.reset(LibNewArray<char>(whole.size));
    if (!whole.data)
        return {LIB_OUT_OF_MEMORY};
    LibStrCpy(std::copy_n(head.data.get(), head.size, whole.data.get()), tail);
    return whole;
}

} // namespace

long GetFileSize(std::FILE* stream)
{
    const long size = LibFseek(stream, 0, SEEK_END) == 0 ? LibFtell(stream) : -1;
    LibRewind(stream);
    return size;
}

LibStatus ReadWholeFileBinary(const char* path, uint8_t** buffer, uint32_t* size)
{
    return buffer == nullptr ? LIB_NULL_ARGUMENT
                             : HandOver(Load<uint8_t>(path, true), buffer, size);
}

LibStatus ReadFileToNewBuffer(const char* path, uint8_t** buffer, uint32_t* size)
{
    return ReadWholeFileBinary(path, buffer, size) == LIB_SUCCESS ? LIB_SUCCESS : LIB_FAILURE;
}

LibStatus ReadWholeFileText(const char* path, char** buffer, uint32_t* length)
{
    return buffer == nullptr ? LIB_FAILURE : HandOver(LoadText(path), buffer, length);
}

LibStatus ReadWholeFileNoCR(const char* path, char** buffer, uint32_t* length)
{
    return buffer == nullptr ? LIB_FAILURE : HandOver(LoadTextWithoutCR(path), buffer, length);
}

LibStatus LoadFileAndAppendText(const char* path, const char* text, char** buffer, uint32_t* size)
{
    if (buffer == nullptr)
        return LIB_FAILURE;
    return HandOver(Appended(LoadTextWithoutCR(path), text == nullptr ? "" : text), buffer, size);
}
