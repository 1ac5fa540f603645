// The variable actions.
#include "update/actions/variable_actions.h"

#include "CommFunc/files.h"
#include "app/config/ini_reader.h"
#include "app/config/options.h"
#include "app/report/console.h"
#include "app/report/refusal.h"
#include "lib/text.h"
#include "smi_KVT/frame.h"
#include "smi_KVT/variables.h"

namespace {

// DOS editors may end a text file with this character.
constexpr char kEndOfText = '\x1A';

bool CheckName(std::string_view name)
{
    if (name.empty())
        ShowMessage(MESSAGE_BAD_VAR_NAME);
    return !name.empty();
}

std::string TextOfValue(std::string_view name, ByteView data)
{
    std::string text;
    if (name == kUuidVariable) {
        for (uint32_t i = 0; i < kGuidSize; ++i)
            text += Format("%X", ReadU8(data, i));
    } else if (data.size() > 1 && data[1] == 0) {
        for (size_t i = 0; i < data.size(); i += 2)
            text += static_cast<char>(data[i]);
        std::erase(text, '\0');
    } else {
        text = ReadText(data, 0);
    }
    return text;
}

void ShowWritten(const std::string& name, const std::string& value)
{
    Print("Variable name: %s\n", name.c_str());
    Print("Variable write data: %s\n", value.c_str());
}

void EraseListedVariable(std::string_view line)
{
    const std::string name(line.substr(0, line.find(',')));
    line.remove_prefix(name.size());
    const std::string_view guidText = TakeToken(line, ",");
    const auto guid = guidText.empty() ? kDefaultVariableGuid : GuidTextToGuid(guidText);
    if (!CheckName(name) || !guid || !SMI_VariableWrite(name, *guid, {})) {
        ShowMessage(MESSAGE_ERASE_FAILED, " (%s)", name.c_str());
        return;
    }
    ShowWritten(name, " ");
    if (guidText.empty()) {
        Print("Warning: %s GUID not found. Use default E656EF12-1AE1-41B6-8402-839BA59C58E1\n\n",
              name.c_str());
        Print("\nErase %s is success.\n\n", name.c_str());
    } else {
        Print("Erase %s was successful.\n\n", name.c_str());
    }
}

} // namespace

bool ReadVariable_KVT(const std::string& name)
{
    const auto guid = CheckName(name) ? GetUserVariableGuid(name) : std::nullopt;
    ByteVector data;
    if (!guid || !IsSmiSuccess(SMI_VariableRead({name, *guid, kMaxVariableData, true}, data)))
        return false;
    Print("Variable name: %s\n", name.c_str());
    Print("Variable read data: %s\n", TextOfValue(name, data).c_str());
    return !g_ArgOptions.bReadBinaryVariable || SaveFile(g_ArgOptions.szFilePath, data);
}

bool WriteVariable_KVT(const std::string& name)
{
    if (!CheckName(name))
        return false;
    if (g_ArgOptions.szVariableData.empty())
        return Refuse(MESSAGE_BAD_VAR_DATA);
    if (!SMI_VariableWriteNG(name))
        return false;
    ShowWritten(name, g_ArgOptions.szVariableData);
    return true;
}

bool EraseVariable(const std::string& name)
{
    if (!CheckName(name) || !SMI_VariableWriteNG(name))
        return false;
    Print("Variable name: %s\n", name.c_str());
    Print("Variable is erased\n");
    return true;
}

bool EraseVariablesFromFile(const std::string& path)
{
    HeapBlock list;
    if (!ReadWholeFile(path, list)) {
        ShowPathMessage(MESSAGE_OPEN_FILE_FAILED, path);
        return false;
    }
    const std::string text = ReadText(list.Bytes(), 0, AsText(list.Bytes()).find(kEndOfText));
    for (const std::string_view line : SplitTokens(text, "\r\n"))
        EraseListedVariable(line);
    return true;
}

// An empty file is refused: a write of no data would erase the variable.
bool ReadExternalBinaryFile(const std::string& path, std::string& data)
{
    HeapBlock file;
    if (!ReadFileReportErrors(path, file))
        return false;
    if (file.Size() > kMaxVariableData) {
        ShowMessageWithValues(MESSAGE_VARIABLE_BUFFER_SIZE, {kMaxVariableData, file.Size()});
        return false;
    }
    data = AsText(file.Bytes());
    return true;
}
