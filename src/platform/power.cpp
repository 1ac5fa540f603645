// Reset and soft-off by the tool itself.
#include "platform/power.h"

#include "platform/acpi.h"
#include "platform/delay.h"
#include "platform/hardware.h"
#include "platform/ports.h"

namespace {

constexpr uint16_t kResetControlPort = 0xCF9;
constexpr uint8_t kHardReset = 0x06;

// PM1 control register
constexpr int kSleepTypeShift = 10;
constexpr uint16_t kSleepEnable = 0x2000;
constexpr uint8_t kUsualSoftOffType = 7;

constexpr uint32_t kPowerWaitMs = 2;

} // namespace

void ResetSystemByCf9()
{
    IoWriteByte(kResetControlPort, kHardReset);
}

void AcpiSoftOff()
{
    const auto tables = OpenAcpiTables();
    const uint16_t port = ReadU16(FindAcpiTable(tables.get(), Fadt::kTag), Fadt::kPm1aControlBlock);
    if (port == 0)
        return;
    uint8_t sleepType = 0;
    if (!GetAcpiSleepType(FindAcpiTable(tables.get(), "DSDT"), "_S5", sleepType))
        sleepType = kUsualSoftOffType;

    const auto control = static_cast<uint16_t>(InPort16(port) | sleepType << kSleepTypeShift);
    OutPort16(control, port);
    OutPort16(control | kSleepEnable, port);
}

void PowerOffOrReset(int mode)
{
    DelayMs(kPowerWaitMs);
    if (mode == POWER_MODE_OFF)
        AcpiSoftOff();
    else if (mode == POWER_MODE_RESET)
        ResetSystemByCf9();
    DelayMs(kPowerWaitMs);
}

int InitPlatformLib()
{
    return 0;
}

void ExitPlatformLib() {}
