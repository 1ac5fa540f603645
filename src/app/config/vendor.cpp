// The vendor of the running platform.
#include "app/config/vendor.h"

namespace {

uint16_t g_wVendorId = kVendorDefault;

} // namespace

void SetVendorId(uint16_t id)
{
    g_wVendorId = id;
}

uint16_t GetVendorId()
{
    return g_wVendorId;
}

bool IsVendorId(uint16_t id)
{
    return g_wVendorId == id;
}
