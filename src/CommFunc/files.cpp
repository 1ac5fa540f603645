// Whole files, read and written with every step checked.
#include "CommFunc/files.h"

#include "app/report/messages.h"
#include "lib/file.h"
#include "lib/runtime.h"
#include "lib/text.h"

namespace {

// Gives the message for what went wrong.
std::optional<MessageId> ReadWhole(const std::string& path, HeapBlock& block)
{
    File file(path, "rb");
    if (!file)
        return MESSAGE_OPEN_FILE_FAILED;
    const std::optional<uint32_t> size = file.Size();
    if (!size)
        return MESSAGE_READ_FAILED;
    if (*size == 0)
        return MESSAGE_ZERO_FILE_SIZE;
    if (!block.Allocate(*size))
        return MESSAGE_ALLOC_MEM_FAILED;
    if (!file.Read(block.Bytes()))
        return MESSAGE_READ_FAILED;
    return std::nullopt;
}

SaveResult Store(const std::string& path, const char* mode, ByteView data)
{
    File file(path, mode);
    if (!file)
        return SaveResult::NotCreated;
    const bool written = file.Write(data);
    return file.Close() && written ? SaveResult::Saved : SaveResult::WriteFailed;
}

SaveResult StoreAsNewFile(const std::string& path, ByteView data)
{
    const SaveResult result = Store(path, "wb", data);
    if (result == SaveResult::WriteFailed)
        LibRemove(path.c_str());
    return result;
}

SaveResult ReportSave(SaveResult result, const std::string& path)
{
    if (result == SaveResult::NotCreated)
        ShowPathMessage(MESSAGE_OPEN_FILE_FAILED, path);
    else if (result == SaveResult::WriteFailed)
        ShowMessage(MESSAGE_SOMETHING_ERROR, " (write failed, path=\"%s\")", path.c_str());
    return result;
}

// An 8.3 name that no file in the folder of `path` has.
std::optional<std::string> UnusedNameBeside(const std::string& path)
{
    constexpr int kNames = 1000;
    const std::string folder = path.substr(0, path.find_last_of("\\/:") + 1);
    for (int number = 0; number < kNames; ++number) {
        std::string name = folder + Format("K4R$$%03d.TMP", number);
        if (!IsFileExist(name.c_str()))
            return name;
    }
    return std::nullopt;
}

// Nothing for a file that may not be written.
std::optional<uint32_t> SizeOfWritableFile(const std::string& path)
{
    File file(path, "r+b");
    if (!file)
        return std::nullopt;
    return file.Size().value_or(0);
}

// The file is written in place and not swapped for the copy: the name may be a device's or a
// link's.
SaveResult ReplaceContents(const std::string& path, ByteView data)
{
    const std::optional<uint32_t> oldSize = SizeOfWritableFile(path);
    const std::optional<std::string> copy = UnusedNameBeside(path);
    if (!oldSize || !copy)
        return ReportSave(SaveResult::NotCreated, path);
    if (const SaveResult trial = StoreAsNewFile(*copy, data); trial != SaveResult::Saved)
        return ReportSave(trial, path);

    const SaveResult result = Store(path, "wb", data);
    if (result == SaveResult::WriteFailed && *oldSize != 0) {
        // The old contents are gone, which makes the copy the only good file.
        ShowMessage(MESSAGE_SOMETHING_ERROR, " (write failed, path=\"%s\"; the data is in \"%s\")",
                    path.c_str(), copy->c_str());
        return result;
    }
    LibRemove(copy->c_str());
    return ReportSave(result, path);
}

} // namespace

bool ReadFileToBuffer(const std::string& path, HeapBlock& out, unsigned flags)
{
    HeapBlock block;
    const std::optional<MessageId> error = ReadWhole(path, block);
    if (!error) {
        out = std::move(block);
        if ((flags & READ_REPORT_SUCCESS) != 0)
            ShowPathMessage(MESSAGE_READ_FILE_SUCCESSFULLY, path);
        return true;
    }

    if ((flags & READ_REPORT_ERRORS) == 0)
        return false;
    if (*error == MESSAGE_ZERO_FILE_SIZE)
        ShowMessage(*error, " (%s)", path.c_str());
    else
        ShowPathMessage(*error, path);
    return false;
}

bool ReadFileReportErrors(const std::string& path, HeapBlock& out)
{
    return ReadFileToBuffer(path, out, READ_REPORT_ERRORS);
}

bool ReadTextFile(const std::string& path, unsigned flags, std::string& text)
{
    HeapBlock file;
    if (!ReadFileToBuffer(path, file, flags))
        return false;
    text = AsText(file.Bytes());
    return true;
}

bool ReadSettingsFile(const std::string& path, unsigned flags, std::string& text)
{
    if (ReadTextFile(path, flags, text) || !IsFileExist(path.c_str()))
        return true;
    // One that is there but cannot be opened, such as a folder, is no missing file.
    if (File file(path, "rb"); file && file.Size() == 0U)
        return true;
    ShowPathMessage(MESSAGE_READ_FAILED, path);
    return false;
}

bool ReadFileStart(const std::string& path, ByteSpan record)
{
    File file(path, "rb");
    if (file && file.Read(record))
        return true;
    ShowPathMessage(file ? MESSAGE_SIZE_DOES_NOT_MATCH : MESSAGE_OPEN_FILE_FAILED, path);
    return false;
}

bool IsFileReadable(const std::string& path)
{
    return static_cast<bool>(File(path, "rb"));
}

bool WriteBufferToFile(const std::string& path, ByteView data, bool create)
{
    return Store(path, create ? "wb+" : "ab+", data) == SaveResult::Saved;
}

bool CopyFileData(const std::string& destination, const std::string& source, bool removeSource)
{
    HeapBlock data;
    if (!ReadFileReportErrors(source, data) || !WriteBufferToFile(destination, data.Bytes(), false))
        return false;
    return !removeSource || LibRemove(source.c_str()) == 0;
}

bool SaveFile(const std::string& path, ByteView data)
{
    return SaveFileWithResult(path, data) == SaveResult::Saved;
}

SaveResult SaveFileWithResult(const std::string& path, ByteView data)
{
    if (IsFileExist(path.c_str()))
        return ReplaceContents(path, data);
    return ReportSave(StoreAsNewFile(path, data), path);
}
