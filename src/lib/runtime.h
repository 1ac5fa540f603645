// The thin layer over the runtime library: to move to another runtime, change this and no more.
#pragma once

#include <cstdint>
#include <cstdio>

// Console

// Flushes all streams.
[[gnu::format(printf, 1, 2)]] int LibPrintf(const char* format, ...);
int LibGetch();
void LibUsleep(uint64_t microseconds);

// Files. Paths are DOS paths.

std::FILE* LibFopen(const char* path, const char* mode);
int LibFclose(std::FILE* stream);
size_t LibFread(void* data, size_t size, size_t count, std::FILE* stream);
size_t LibFwrite(const void* data, size_t size, size_t count, std::FILE* stream);
int LibFseek(std::FILE* stream, long offset, int origin);
long LibFtell(std::FILE* stream);
void LibRewind(std::FILE* stream);
int LibRemove(const char* path);
int LibRename(const char* from, const char* to);
bool IsFileExist(const char* path);
std::FILE* LibFopenRead(const char* path);
std::FILE* LibFopenWrite(const char* path);
int FlushFile(std::FILE* stream);
int LibFgetc(std::FILE* stream);
int LibGetc(std::FILE* stream);
char* LibFgets(char* line, int size, std::FILE* stream);
int LibFputs(const char* text, std::FILE* stream);
// With its drive letter. Null when it cannot be read or does not fit.
char* GetCurrentDir(char* buffer, size_t size);

// Formatted text

[[gnu::format(printf, 2, 3)]] int LibFprintf(std::FILE* stream, const char* format, ...);
// Unbounded.
[[gnu::format(printf, 2, 3)]] int LibSprintf(char* buffer, const char* format, ...);
[[gnu::format(scanf, 2, 3)]] int LibSscanf(const char* text, const char* format, ...);
// Not the runtime's snprintf: the conversions and the result are those of lib/formatter.h.
int LibSnprintf(char* buffer, size_t size, const char* format, ...);

// Memory

void* LibMalloc(size_t size);
// Zero-filled. Null also when count times size does not fit the address space.
void* LibCalloc(size_t count, size_t size);
void* LibRealloc(void* block, size_t size);
void LibFree(void* block);
int LibMemCmp(const void* a, const void* b, size_t size);
void* LibMemCpy(void* destination, const void* source, size_t size);
void* LibMemMove(void* destination, const void* source, size_t size);
void* LibMemSet(void* destination, int value, size_t size);
// A new block of the bytes and a zero. Null for null data, a size of 0 or no memory.
char* LibMemDupZ(const void* data, size_t size);

// A zero-filled array, to release with LibFree. An empty one is a block too, so that null always
// means no memory.
template <typename Element>
Element* LibNewArray(size_t count)
{
    return static_cast<Element*>(LibCalloc(count == 0 ? 1 : count, sizeof(Element)));
}

// Strings

size_t LibStrLen(const char* text);
char* LibStrCpy(char* destination, const char* source);
char* LibStrnCpy(char* destination, const char* source, size_t count);
char* LibStrCat(char* destination, const char* source);
int LibStrCmp(const char* a, const char* b);
int LibStrnCmp(const char* a, const char* b, size_t count);
int LibStriCmp(const char* a, const char* b);
int LibStrniCmp(const char* a, const char* b, size_t count);
const char* LibStrChr(const char* text, int character);
const char* LibStrrChr(const char* text, int character);
const char* LibStrStr(const char* text, const char* pattern);
// Without regard to case. Null also for a null argument.
const char* LibStriStr(const char* text, const char* pattern);
size_t LibStrCspn(const char* text, const char* stops);
char* LibStrTok(char* text, const char* delimiters);
char* LibStrDup(const char* text);
char* LibStrUprDup(const char* text);
// These two work in place and ignore a null text.
char* LibStrUpr(char* text);
char* LibStrLwr(char* text);
int LibAtoi(const char* text);

// Characters. Any char may be passed, a negative one too.

char LibToUpper(char c);
char LibToLower(char c);
bool LibIsSpace(char c);
bool LibIsLower(char c);
bool LibIsUpper(char c);
bool LibIsDigit(char c);
bool LibIsXDigit(char c);
bool LibIsPrint(char c);
