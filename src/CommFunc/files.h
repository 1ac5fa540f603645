// Whole files, read and written with every step checked.
#pragma once

#include "lib/heap_block.h"

enum ReadFileFlags : unsigned {
    READ_SILENTLY = 0,
    READ_REPORT_ERRORS = 1,
    READ_REPORT_SUCCESS = 2,
};

// An empty file is a failure. A failure leaves `out` as it was.
bool ReadFileToBuffer(const std::string& path, HeapBlock& out, unsigned flags);
bool ReadFileReportErrors(const std::string& path, HeapBlock& out);
// A failure leaves the text as it is.
bool ReadTextFile(const std::string& path, unsigned flags, std::string& text);
// The file may be missing or empty. But one that cannot be read whole must stop the run, after a
// message: the defaults may write what its settings would have spared.
bool ReadSettingsFile(const std::string& path, unsigned flags, std::string& text);
// Fills the record from the start of the file. A failure, such as a shorter file, shows a message.
bool ReadFileStart(const std::string& path, ByteSpan record);
bool IsFileReadable(const std::string& path);

// Creates the file anew or appends to it. Shows no message.
bool WriteBufferToFile(const std::string& path, ByteView data, bool create);
// Appends the source to the destination.
bool CopyFileData(const std::string& destination, const std::string& source, bool removeSource);
// How an action saves a file: a failure shows a message and leaves no half file, and an existing
// file is touched only once a copy of the data has been stored beside it.
bool SaveFile(const std::string& path, ByteView data);

enum class SaveResult { Saved, NotCreated, WriteFailed };
SaveResult SaveFileWithResult(const std::string& path, ByteView data);
