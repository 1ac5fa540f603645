// Whole files in new buffers.
//
// The buffer is the caller's, to release with LibFree, and has a zero behind the file's bytes.
// After a failure it is null and the size 0. The size's pointer may be null.
#pragma once

#include "lib/status.h"

#include <cstdint>
#include <cstdio>

// Leaves the position at the start. -1 when the size cannot be told.
long GetFileSize(std::FILE* stream);

// LIB_NULL_ARGUMENT, LIB_CANNOT_OPEN, LIB_OUT_OF_MEMORY or LIB_SHORT_READ on failure.
LibStatus ReadWholeFileBinary(const char* path, uint8_t** buffer, uint32_t* size);
// The same, with LIB_FAILURE for every failure.
LibStatus ReadFileToNewBuffer(const char* path, uint8_t** buffer, uint32_t* size);

// In text mode, where line ends may shrink. LIB_FAILURE on failure.
LibStatus ReadWholeFileText(const char* path, char** buffer, uint32_t* length);
// The same, without any carriage return.
LibStatus ReadWholeFileNoCR(const char* path, char** buffer, uint32_t* length);
// That, followed by the text; this size counts the terminator. May also give LIB_OUT_OF_MEMORY.
LibStatus LoadFileAndAppendText(const char* path, const char* text, char** buffer, uint32_t* size);
