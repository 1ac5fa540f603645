// The HDCP key.
#include "smi_KVT/hdcp_key.h"

#include "CommFunc/files.h"
#include "app/report/console.h"
#include "app/report/log.h"
#include "app/report/messages.h"
#include "smi_KVT/frame.h"

namespace {

// The key calls go by their command bytes.
constexpr uint8_t kReadCommand = 0x53;
constexpr uint8_t kWriteCommand = 0x51;

} // namespace

std::optional<HdcpKeyBlock> SMI_ReadHdcpKey()
{
    LogEnterFunction("SMI_ReadHdcpKey");
    HdcpKeyBlock key{};
    const int status = CallWithRetry(kReadCommand, [&] { return KovraCallHdcpRead(key); });
    if (IsSmiSuccess(status))
        return key;
    LogToFile("PopError53:esi:%p, al:%X\n", static_cast<void*>(key.data()), status);
    ShowKovraFailure(kReadCommand);
    return std::nullopt;
}

bool SMI_ReadHdcpKeyToFile(const std::string& path)
{
    LogEnterFunction("SMI_ReadHdcpKeyToFile");
    const auto key = SMI_ReadHdcpKey();
    if (!key || !SaveFile(path, *key))
        return false;
    Print("Save HDCP key success!");
    return true;
}

bool SMI_WriteHdcpKey(const std::string& path)
{
    LogEnterFunction("SMI_WriteHdcpKey");
    HdcpKeyBlock key{};
    if (!ReadFileStart(path, key))
        return false;

    const int status = CallWithRetry(kWriteCommand, [&] { return KovraCallHdcpWrite(key); });
    if (!IsSmiSuccess(status)) {
        LogToFile("PopError51:esi:%p, al:%X\n", static_cast<void*>(key.data()), status);
        ShowMessage(MESSAGE_KOVRA, " (WriteHdcpKey)");
        return false;
    }
    const auto stored = SMI_ReadHdcpKey();
    if (stored)
        ShowMessage(stored == key ? MESSAGE_WRITE_HDCP_KEY_SUCCESS : MESSAGE_VERIFY_HDCP_KEY_FAIL);
    return stored == key;
}
