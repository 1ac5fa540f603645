// The exit status.
#include "app/config/return_code.h"

#include "app/config/settings.h"

namespace {

struct ReturnCodeKey {
    InternalError error;
    const uint32_t* setting;
};

constexpr auto& kErrors = g_IniSettings.ReturnErrorCode;
constexpr auto& kOutcomes = g_IniSettings.ReturnCodeDefinition;

constexpr ReturnCodeKey kReturnCodeKeys[] = {
    {ERROR_FILE_NOT_FOUND, &kErrors.FileNotFound},
    {ERROR_BEFORE_FLASH, &kErrors.ErrorBeforeFlash},
    {ERROR_WRITE_ROM, &kErrors.WriteROMFail},
    {ERROR_WRITE_EC, &kErrors.WriteECFail},
    {ERROR_WRITE_EXTRA_DATA, &kErrors.WriteExtraDataFail},
    {ERROR_BATTERY_NOT_CONNECT, &kErrors.BatteryNotConnect},
    {ERROR_BATTERY_CAPACITY, &kErrors.BatteryCapacityNotEnough},
    {OUTCOME_SUCCESSFUL, &kOutcomes.RETURN_SUCCESSFUL},
    {ERROR_MODEL_CHECK, &kOutcomes.RETURN_MODEL_CHECK_FAIL},
    {ERROR_AC_NOT_CONNECT, &kOutcomes.RETURN_AC_NOT_CONNECT},
    {ERROR_USER_CONFIRM_CANCEL, &kOutcomes.RETURN_USER_CONFIRM_CANCEL},
    {ERROR_LOAD_DRIVER, &kOutcomes.RETURN_LOAD_DRIVER_FAIL},
    {OUTCOME_NEED_REBOOT, &kOutcomes.RETURN_NEED_REBOOT},
    {ERROR_USER_EXIT, &kOutcomes.RETURN_USER_EXIT},
    {ERROR_SAME_VERSION, &kOutcomes.RETURN_SAME_VERSION_CHECK},
};

int g_dwReturnCode = kReturnCodeUnset;

} // namespace

void InitReturnCode()
{
    g_dwReturnCode = kReturnCodeUnset;
}

int GetReturnCode()
{
    return g_dwReturnCode;
}

void SetReturnCodeByError(InternalError error)
{
    SetReturnCode(MapErrorToReturnCode(error));
}

void SetReturnCode(int code)
{
    if (g_dwReturnCode == kReturnCodeUnset)
        g_dwReturnCode = code;
}

int MapErrorToReturnCode(InternalError error)
{
    for (const ReturnCodeKey& key : kReturnCodeKeys)
        if (key.error == error)
            return static_cast<int>(*key.setting);
    return kReturnCodeUnset;
}
