// The loop of tries, and the status reports.
#include "smi_KVT/frame.h"

#include "app/config/options.h"
#include "app/config/settings.h"
#include "app/report/console.h"
#include "app/report/log.h"
#include "app/report/messages.h"
#include "lib/text.h"
#include "platform/delay.h"

#include <algorithm>

namespace {

struct StatusMessage {
    int status;
    MessageId message;
};

constexpr StatusMessage kStatusMessages[] = {
    {KOVRA_ACCESS_PROHIBITED, MESSAGE_DESP_KOVRA_ACCESS_PROHIBITED},
    {KOVRA_BUFFER_TOO_SMALL, MESSAGE_DESP_KOVRA_OB_LEN_TOO_SMALL},
    {KOVRA_VARIABLE_NOT_FOUND, MESSAGE_DESP_QIVA_VAR_NOT_FOUND},
    {KOVRA_WRONG_BUFFER_FORMAT, MESSAGE_DESP_QIVA_WRONG_OB_FORMAT},
    {KOVRA_CHECKSUM_FAILED, MESSAGE_DESP_QIVA_OB_CHECKSUM_FAILED},
    {KOVRA_TABLE_REVISION_UNSUPPORTED, MESSAGE_DESP_QIVA_OB_TABLE_REV_UNSUPPORTED},
    {KOVRA_VARIABLE_ACCESS_ERROR, MESSAGE_DESP_QIVA_VAR_PART_ACCESS_ERR},
    {KOVRA_PERMISSION_DENIED, MESSAGE_DESP_QOVL_PERMISSION_DENY},
    {KOVRA_UNKNOWN_ROM_MAP, MESSAGE_DESP_QOVL_UNKNOWN_PLATFORM_ROM_MAP},
    {KOVRA_UNKNOWN_FLASH_PART, MESSAGE_DESP_QOVL_UNKNOWN_FLASH_PART_INFO},
    {KOVRA_READ_FAILED, MESSAGE_DESP_QOVL_READ_FAIL},
    {KOVRA_WRITE_FAILED, MESSAGE_DESP_QOVL_WRITE_FAIL},
    {KOVRA_ERASE_FAILED, MESSAGE_DESP_QOVL_ERASE_FAIL},
    {KOVRA_CANNOT_SKIP_MODULE_CHECK, MESSAGE_DESP_QOVL_CAN_NOT_SKIP_MODULE_CHECK},
    {KOVRA_FUN_NOT_SUPPORTED, MESSAGE_DESP_KOVRA_FUN_NOT_SUPPORTED},
};

} // namespace

uint32_t AtLeastOneTry(uint32_t setting)
{
    return static_cast<uint32_t>(std::max(static_cast<int32_t>(setting), int32_t{1}));
}

int CallWithRetry(uint8_t function, const std::function<int()>& call,
                  std::initializer_list<int> answers, uint32_t extraTries)
{
    int status = KOVRA_FUN_NOT_SUPPORTED;
    for (uint32_t tries = AtLeastOneTry(g_dwSMIErrorRetry) + extraTries; tries > 0; --tries) {
        DebugPrint(Format("KOVRA %02Xh\n", function));
        status = call();
        if (std::ranges::find(answers, status) != answers.end())
            break;
        DelayMs(g_dwSMIErrorRetryDelay);
    }
    return status;
}

bool CallAndReport(uint8_t function, const std::function<int()>& call)
{
    const int status = CallWithRetry(function, call);
    return IsSmiSuccess(status) || ReportKovraFailure(function, status);
}

bool ShowKovraFailure(uint8_t function)
{
    ShowMessage(MESSAGE_KOVRA, " (%02Xh)", function);
    return false;
}

bool ReportKovraFailure(uint8_t function, int status)
{
    ShowKovraFailure(function);
    ShowKovraErrorCode(status);
    return false;
}

void ShowKovraErrorCode(int status)
{
    Print("Internal Error %X\n", status);
    const auto* known = std::ranges::find(kStatusMessages, status, &StatusMessage::status);
    if (known != std::end(kStatusMessages))
        ShowMessage(known->message);
    else
        Print("Error code: %X\n", status);
}

void ReportSmiStatus(int status, const char* suffix)
{
    if (status == KOVRA_ACCESS_PROHIBITED)
        ShowMessage(MESSAGE_KOVRA_ACCESS_PROHIBITED, "%s", suffix);
    else if (status == KOVRA_FUN_NOT_SUPPORTED)
        ShowMessage(MESSAGE_KOVRA_NOT_SUPPORTED, "%s", suffix);
    else if (status != KOVRA_SUCCESS)
        ShowMessage(MESSAGE_KOVRA, "%s", suffix);
}

bool IsSmiSuccess(int status)
{
    return status == KOVRA_SUCCESS;
}

bool IsSmiSuccessOrContinue(int status)
{
    return status == KOVRA_BLOCK_SKIPPED || IsSmiSuccess(status);
}

BlockAction RunEndBlockAction()
{
    if (g_ArgOptions.bNoReboot)
        return BLOCK_ACTION_NONE;
    if (g_ArgOptions.bShutdown)
        return BLOCK_ACTION_POWER_OFF;
    switch (g_IniSettings.FlashComplete.Action) {
    case AFTER_ACTION_NONE:
        return BLOCK_ACTION_NONE;
    case AFTER_ACTION_SHUTDOWN:
        return BLOCK_ACTION_POWER_OFF;
    default:
        return BLOCK_ACTION_RESTART;
    }
}
