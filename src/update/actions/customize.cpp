// The action of -EDT.
#include "update/actions/customize.h"

#include "CommFunc/files.h"
#include "smi_KVT/customize_data.h"
#include "smi_KVT/variables.h"

namespace {

ByteVector EncodeValue(const CustomizeData& item)
{
    if (item.format == CUSTOMIZE_FORMAT_STRING) {
        ByteVector text = AsciiToUnicodeName(item.value);
        text.resize(2 * item.value.size()); // without its terminator
        return text;
    }
    ByteVector number(sizeof(uint32_t));
    WriteU32(number, 0, HexStrToUint(item.value));
    number.resize(item.format == CUSTOMIZE_FORMAT_WORD ? sizeof(uint16_t) : sizeof(uint32_t));
    return number;
}

bool LoadItem(const CustomizeData& item, HeapBlock& data)
{
    if (item.format == CUSTOMIZE_FORMAT_FILE)
        return ReadFileReportErrors(item.value, data);
    const ByteVector value = EncodeValue(item);
    return data.Allocate(value.size()) && WriteBytes(data.Bytes(), 0, value);
}

} // namespace

bool UpdateAllCustomizeData(const std::vector<CustomizeData>& items)
{
    std::vector<HeapBlock> data(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        if (!LoadItem(items[i], data[i]) || !CheckCustomizeDataSize(data[i].Bytes()))
            return false;
    }
    for (size_t i = 0; i < items.size(); ++i) {
        if (!WriteCustomizeDataItem(items[i].typeId, data[i].Bytes()))
            return false;
    }
    return true;
}

bool WriteCustomizeDataItem(uint8_t type, ByteView data)
{
    return SMI_CustomizeDataCommunication(type, SizeOf(data)) && SMI_CustomizeDataWrite(data);
}
