// Functions 50h and 51h: direct flash.
#include "smi_KVT/direct_flash.h"

#include "app/report/messages.h"
#include "smi_KVT/frame.h"

namespace {

constexpr uint32_t kSignatureFailed = 1 << 0; // ECX of 50h
constexpr uint8_t kBusy = 1 << 0;             // CL of 51h

} // namespace

bool SMI_SendImageBlockCount(uint32_t count)
{
    uint32_t ecx = 0;
    const int status = KovraCall50hCount(count, ecx);
    return CheckImageVerifyStatus(status, ecx);
}

bool SMI_SendImageBlock(ByteView block)
{
    uint32_t ecx = 0;
    const int status = KovraCall50h(block, ecx);
    return CheckImageVerifyStatus(status, ecx);
}

bool CheckImageVerifyStatus(int status, uint32_t ecx)
{
    if (!IsSmiSuccess(status))
        ReportSmiStatus(status, "(50h)");
    else if ((ecx & kSignatureFailed) != 0)
        ShowMessage(MESSAGE_DIGITAL_SIGNATURE_FAILED, "(50h)");
    else
        return true;
    return false;
}

int SMI_InformWriteBlock(uint32_t imageOffset, uint32_t address, uint32_t size, bool& busy)
{
    uint8_t cl = 0;
    const int status = KovraCall51h(imageOffset, address, size, cl);
    busy = IsSmiSuccessOrContinue(status) && (cl & kBusy) != 0;
    return status;
}

bool SMI_QueryFunction4E(uint32_t& ecx, uint32_t& esi)
{
    const int status = KovraCall4Eh(esi, ecx);
    ReportSmiStatus(status, "(4Eh)");
    return IsSmiSuccess(status);
}
