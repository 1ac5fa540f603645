// The thin layer over the runtime library.
#include "lib/runtime.h"

#include "lib/formatter.h"
#include "lib/text.h"
#include "machine/machine.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

int LibPrintf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const std::string text = FormatV(format, arguments);
    va_end(arguments);
    MachineWriteText(text);
    std::fflush(nullptr);
    return static_cast<int>(text.size());
}

int LibGetch()
{
    return MachineReadKey();
}

void LibUsleep(uint64_t microseconds)
{
    while (microseconds > 0) {
        const auto step = static_cast<uint32_t>(std::min<uint64_t>(microseconds, UINT32_MAX));
        MachineDelay(step);
        microseconds -= step;
    }
}

std::FILE* LibFopen(const char* path, const char* mode)
{
    return MachineOpenFile(path, mode);
}

int LibFclose(std::FILE* stream)
{
    return std::fclose(stream);
}

size_t LibFread(void* data, size_t size, size_t count, std::FILE* stream)
{
    return std::fread(data, size, count, stream);
}

size_t LibFwrite(const void* data, size_t size, size_t count, std::FILE* stream)
{
    return std::fwrite(data, size, count, stream);
}

int LibFseek(std::FILE* stream, long offset, int origin)
{
    return std::fseek(stream, offset, origin);
}

long LibFtell(std::FILE* stream)
{
    return std::ftell(stream);
}

void LibRewind(std::FILE* stream)
{
    std::rewind(stream);
}

int LibRemove(const char* path)
{
    return MachineRemoveFile(path) ? 0 : -1;
}

int LibRename(const char* from, const char* to)
{
    return MachineRenameFile(from, to) ? 0 : -1;
}

bool IsFileExist(const char* path)
{
    return MachinePathExists(path);
}

std::FILE* LibFopenRead(const char* path)
{
    return LibFopen(path, "r");
}

std::FILE* LibFopenWrite(const char* path)
{
    return LibFopen(path, "w");
}

int FlushFile(std::FILE* stream)
{
    return std::fflush(stream);
}

int LibFgetc(std::FILE* stream)
{
    return std::fgetc(stream);
}

int LibGetc(std::FILE* stream)
{
    return std::getc(stream);
}

char* LibFgets(char* line, int size, std::FILE* stream)
{
    return std::fgets(line, size, stream);
}

int LibFputs(const char* text, std::FILE* stream)
{
    return std::fputs(text, stream);
}

char* GetCurrentDir(char* buffer, size_t size)
{
    const std::optional<std::string> directory = MachineCurrentDirectory();
    return directory && directory->size() < size ? LibStrCpy(buffer, directory->c_str()) : nullptr;
}

int LibFprintf(std::FILE* stream, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int count = std::vfprintf(stream, format, arguments);
    va_end(arguments);
    return count;
}

int LibSprintf(char* buffer, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int count = std::vsprintf(buffer, format, arguments);
    va_end(arguments);
    return count;
}

int LibSscanf(const char* text, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int count = std::vsscanf(text, format, arguments);
    va_end(arguments);
    return count;
}

int LibSnprintf(char* buffer, size_t size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int count = FormatV({buffer, size}, format, arguments);
    va_end(arguments);
    return count;
}

void* LibMalloc(size_t size)
{
    return std::malloc(size);
}

void* LibCalloc(size_t count, size_t size)
{
    return std::calloc(count, size);
}

void* LibRealloc(void* block, size_t size)
{
    return std::realloc(block, size);
}

void LibFree(void* block)
{
    std::free(block);
}

int LibMemCmp(const void* a, const void* b, size_t size)
{
    return std::memcmp(a, b, size);
}

void* LibMemCpy(void* destination, const void* source, size_t size)
{
    return std::memcpy(destination, source, size);
}

void* LibMemMove(void* destination, const void* source, size_t size)
{
    return std::memmove(destination, source, size);
}

void* LibMemSet(void* destination, int value, size_t size)
{
    return std::memset(destination, value, size);
}

char* LibMemDupZ(const void* data, size_t size)
{
    if (data == nullptr || size == 0 || size == SIZE_MAX)
        return nullptr;
    char* copy = LibNewArray<char>(size + 1);
    if (copy != nullptr)
        LibMemCpy(copy, data, size);
    return copy;
}

size_t LibStrLen(const char* text)
{
    return std::strlen(text);
}

char* LibStrCpy(char* destination, const char* source)
{
    return std::strcpy(destination, source);
}

char* LibStrnCpy(char* destination, const char* source, size_t count)
{
    return std::strncpy(destination, source, count);
}

char* LibStrCat(char* destination, const char* source)
{
    return std::strcat(destination, source);
}

int LibStrCmp(const char* a, const char* b)
{
    return std::strcmp(a, b);
}

int LibStrnCmp(const char* a, const char* b, size_t count)
{
    return std::strncmp(a, b, count);
}

int LibStriCmp(const char* a, const char* b)
{
    return LibStrniCmp(a, b, SIZE_MAX);
}

int LibStrniCmp(const char* a, const char* b, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const int difference =
            static_cast<uint8_t>(LibToLower(a[i])) - static_cast<uint8_t>(LibToLower(b[i]));
        if (difference != 0 || a[i] == '\0')
            return difference;
    }
    return 0;
}

const char* LibStrChr(const char* text, int character)
{
    return std::strchr(text, character);
}

const char* LibStrrChr(const char* text, int character)
{
    return std::strrchr(text, character);
}

const char* LibStrStr(const char* text, const char* pattern)
{
    return std::strstr(text, pattern);
}

const char* LibStriStr(const char* text, const char* pattern)
{
    if (text == nullptr || pattern == nullptr)
        return nullptr;
    const size_t length = LibStrLen(pattern);
    for (; LibStrniCmp(text, pattern, length) != 0; ++text) {
        if (*text == '\0')
            return nullptr;
    }
    return text;
}

size_t LibStrCspn(const char* text, const char* stops)
{
    return std::strcspn(text, stops);
}

char* LibStrTok(char* text, const char* delimiters)
{
    return std::strtok(text, delimiters);
}

char* LibStrDup(const char* text)
{
    if (text == nullptr)
        return nullptr;
    char* copy = LibNewArray<char>(LibStrLen(text) + 1);
    return copy == nullptr ? nullptr : LibStrCpy(copy, text);
}

char* LibStrUprDup(const char* text)
{
    return LibStrUpr(LibStrDup(text));
}

char* LibStrUpr(char* text)
{
    if (text != nullptr)
        std::transform(text, text + LibStrLen(text), text, LibToUpper);
    return text;
}

char* LibStrLwr(char* text)
{
    if (text != nullptr)
        std::transform(text, text + LibStrLen(text), text, LibToLower);
    return text;
}

int LibAtoi(const char* text)
{
    return std::atoi(text);
}

char LibToUpper(char c)
{
    return static_cast<char>(std::toupper(static_cast<uint8_t>(c)));
}

char LibToLower(char c)
{
    return static_cast<char>(std::tolower(static_cast<uint8_t>(c)));
}

bool LibIsSpace(char c)
{
    return std::isspace(static_cast<uint8_t>(c)) != 0;
}

bool LibIsLower(char c)
{
    return std::islower(static_cast<uint8_t>(c)) != 0;
}

bool LibIsUpper(char c)
{
    return std::isupper(static_cast<uint8_t>(c)) != 0;
}

bool LibIsDigit(char c)
{
    return std::isdigit(static_cast<uint8_t>(c)) != 0;
}

bool LibIsXDigit(char c)
{
    return std::isxdigit(static_cast<uint8_t>(c)) != 0;
}

bool LibIsPrint(char c)
{
    return c >= ' ' && c <= '~';
}
