// The process-wide buffers that images are worked on in.
#include "update/flash/image_buffers.h"

#include "app/report/refusal.h"
#include "update/flash/block_table.h"

uint32_t g_dwMaxImageSize;
HeapBlock g_pbyNewImage;
HeapBlock g_pbyCurrentRom;
HeapBlock g_pbyPackageImage;
HeapBlock g_pbyPackageWork;
std::array<HeapBlock, 10> g_ExtraDataBuffers;

namespace {

constexpr uint32_t kGrowthMargin = 4 * kMegabyte;

bool ReportNoMemory()
{
    FreeRomBuffers();
    return Refuse(MESSAGE_ALLOC_MEM_FAILED);
}

bool AllocateRomBuffers(uint32_t size)
{
    g_dwMaxImageSize = size;
    return g_pbyPackageWork.Allocate(size) && g_pbyNewImage.Allocate(size) &&
           g_pbyCurrentRom.Allocate(size);
}

ByteSpan BytesAt(HeapBlock& buffer, FlashRange range)
{
    if (!Contains(WholePart(), range) || buffer.Size() < g_dwFlashPartSize)
        return {};
    return buffer.Bytes().subspan(static_cast<size_t>(range.begin - g_dwRomBase), SizeOf(range));
}

} // namespace

bool AllocateImageBuffers()
{
    return AllocateRomBuffers(kDefaultImageBufferSize) || ReportNoMemory();
}

bool GrowImageBuffers(uint32_t partSize)
{
    if (partSize <= g_dwMaxImageSize)
        return true;
    return (partSize <= UINT32_MAX - kGrowthMargin &&
            AllocateRomBuffers(partSize + kGrowthMargin)) ||
           ReportNoMemory();
}

void FreeRomBuffers()
{
    for (HeapBlock* buffer :
         {&g_pbyPackageImage, &g_pbyPackageWork, &g_pbyNewImage, &g_pbyCurrentRom})
        buffer->Free();
    g_dwMaxImageSize = 0;
}

void FreeExtraDataBufferMemory()
{
    g_ExtraDataBuffers = {};
}

ByteSpan NewImageAt(FlashRange range)
{
    return BytesAt(g_pbyNewImage, range);
}

ByteSpan CurrentRomAt(FlashRange range)
{
    return BytesAt(g_pbyCurrentRom, range);
}
