// The notification that the firmware of OEM Morrow expects.
#include "firmware/oem_notify.h"

#include "firmware/discovery.h"
#include "platform/ports.h"

namespace {

constexpr uint16_t kSmiStatusPort = 0xB3;
constexpr uint8_t kNotAnswered = 0xFF;
constexpr uint8_t kNotifyCommand = 0x74;

} // namespace

bool NotifyOemSmi74()
{
    PortWrite8(kSmiStatusPort, kNotAnswered);
    PortWrite8(static_cast<uint8_t>(GetSmiCmdPort()), kNotifyCommand);
    return PortRead8(kSmiStatusPort) != 0;
}
