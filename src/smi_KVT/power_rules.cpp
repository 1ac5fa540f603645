// The AC and battery rules.
#include "smi_KVT/power_rules.h"

#include "app/config/options.h"
#include "app/config/settings.h"
#include "app/config/vendor.h"
#include "app/report/boxes.h"
#include "app/report/refusal.h"

namespace {

struct PowerBoxes {
    void (*noAc)();
    void (*noBattery)();
    void (*lowBattery)();
};

constexpr PowerBoxes kKeshBoxes = {ShowAcAdapterErrorBox, ShowBatteryMissingBox,
                                   ShowBatteryCapacityBox};
constexpr PowerBoxes kTesselBoxes = {ShowAcAdapterErrorBoxOem, ShowBatteryMissingBoxOem,
                                     ShowBatteryCapacityBoxOem};

auto& Settings()
{
    return g_IniSettings.AC_Adapter;
}

uint8_t BatteryBound()
{
    return static_cast<uint8_t>(Settings().BatteryBound);
}

bool RefusePower(void (*show)(), InternalError error)
{
    show();
    return FailWith(error);
}

// Both sources of power must be there.
bool CheckEachSource(const AcBatteryStatus& power, const PowerBoxes& boxes)
{
    if (Settings().Flag == 1 && !power.acConnected)
        return RefusePower(boxes.noAc, ERROR_AC_NOT_CONNECT);
    if (Settings().BatteryCheck != 1)
        return true;
    if (!power.batteryPresent)
        return RefusePower(boxes.noBattery, ERROR_BATTERY_NOT_CONNECT);
    return power.batteryPercent >= BatteryBound() ||
           RefusePower(boxes.lowBattery, ERROR_BATTERY_CAPACITY);
}

// A battery that is tested and charged makes up for a missing adapter.
bool CheckEitherSource(const AcBatteryStatus& power)
{
    if (Settings().Flag == 1 && !power.acConnected) {
        if (Settings().BatteryCheck == 0)
            return RefusePower(ShowAcRequiredMessage, ERROR_AC_NOT_CONNECT);
        if (!power.batteryPresent)
            return RefusePower(ShowAcDcRequiredMessage, ERROR_AC_NOT_CONNECT);
    }
    if (Settings().BatteryCheck != 1)
        return true;
    if (!power.batteryPresent)
        return RefusePower(ShowDcRequiredMessage, ERROR_BATTERY_NOT_CONNECT);
    if (power.batteryPercent >= BatteryBound())
        return true;
    if (Settings().Flag != 0)
        return RefusePower(ShowBatteryTooLowBox, ERROR_BATTERY_CAPACITY);
    ShowBatteryBelowBoundMessage(BatteryBound(), power.batteryPercent);
    return FailWith(ERROR_BATTERY_CAPACITY);
}

} // namespace

bool CheckAcAdapter(AcBatteryStatus power)
{
    const bool anyTest = Settings().Flag != 0 || Settings().BatteryCheck != 0;
    if (!anyTest || g_ArgOptions.bHelp || g_ArgOptions.bApHelp)
        return true;
    if (Settings().BatteryMethod == 0)
        power = GetOsPowerStatus().value_or(power);

    if (IsVendorId(kVendorKesh)) {
        Settings().BatteryCheck = g_ArgOptions.bForceIt ? 0 : 1;
        if (g_ArgOptions.bForceIt)
            Settings().Flag = 0;
        return CheckEachSource(power, kKeshBoxes);
    }
    return IsVendorId(kVendorTessel) ? CheckEachSource(power, kTesselBoxes)
                                     : CheckEitherSource(power);
}
