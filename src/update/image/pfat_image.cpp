// The PFAT image.
#include "update/image/pfat_image.h"

#include "app/report/log.h"
#include "app/report/refusal.h"
#include "update/image/tags.h"

#include <numeric>

namespace {

namespace HeaderRecord {
constexpr uint32_t kBlockCount = 0x0C;
constexpr uint32_t kScriptSize = 0x10;
constexpr uint32_t kDataSize = 0x14;
constexpr uint32_t kScripts = 0x20;
} // namespace HeaderRecord

namespace CertificateRecord {
constexpr uint32_t kCertificateSize = 0x10;
constexpr uint32_t kChecksum = 0x14;
constexpr uint32_t kCertificates = 0x20;
} // namespace CertificateRecord

uint32_t SumOfBytes(ByteView data)
{
    return std::accumulate(data.begin(), data.end(), uint32_t{0});
}

bool ChecksumMatches(ByteView image, ByteView certificateRecord)
{
    const ByteView field = Clip(certificateRecord, CertificateRecord::kChecksum, sizeof(uint32_t));
    const uint32_t stored = ReadU32(field, 0);
    const uint32_t sum = SumOfBytes(image) - SumOfBytes(field);
    WriteLog("bValid - %d, Checksum - 0x%x, Calculate - 0x%x\n", stored == sum, stored, sum);
    return stored == sum;
}

std::optional<PfatImage> ReadLayout(ByteView image, uint32_t headerOffset, uint32_t certOffset)
{
    const ByteView header = Clip(image, headerOffset);
    const ByteView record = Clip(image, certOffset);
    const uint64_t count = ReadU32(header, HeaderRecord::kBlockCount);

    const auto data =
        Slice(Clip(image, 0, headerOffset), 0, count * ReadU32(header, HeaderRecord::kDataSize));
    const auto scripts =
        Slice(header, HeaderRecord::kScripts, count * ReadU32(header, HeaderRecord::kScriptSize));
    const auto certificates = Slice(record, CertificateRecord::kCertificates,
                                    count * ReadU32(record, CertificateRecord::kCertificateSize));
    if (!data || data->empty() || !scripts || !certificates)
        return std::nullopt;
    return PfatImage{static_cast<uint32_t>(count), *scripts, *data, *certificates,
                     ChecksumMatches(image, record)};
}

} // namespace

std::optional<uint64_t> GetPfatDataSize(ByteView image)
{
    const TagSearch tag = FindPfatHeaderSig(image);
    if (!tag)
        return std::nullopt;
    const ByteView header = Clip(image, tag->offset);
    return uint64_t{ReadU32(header, HeaderRecord::kBlockCount)} *
           ReadU32(header, HeaderRecord::kDataSize);
}

bool IsPfatImage(ByteView image, std::optional<PfatImage>& layout)
{
    LogEnterFunction("IsPfatImage");
    layout.reset();
    if (image.empty())
        return Refuse(MESSAGE_SIZE_DOES_NOT_MATCH);
    const TagSearch header = FindPfatHeaderSig(image);
    const TagSearch certificates = FindPfatCertificateSig(image);
    WriteLog("bStatus - %d, dwPfatPos - 0x%x, dwCertPos - 0x%x\n", header && certificates,
             header ? header->offset : UINT32_MAX,
             certificates ? certificates->offset : UINT32_MAX);
    if (!header || !certificates)
        return false;

    layout = ReadLayout(image, header->offset, certificates->offset);
    LogLeaveFunction("IsPfatImage");
    return true;
}

ByteVector BuildPfatBlock(const PfatImage& image, uint32_t index)
{
    ByteVector block;
    for (const ByteView pieces : {image.scripts, image.data, image.certificates}) {
        const uint64_t size = pieces.size() / image.blockCount;
        Append(block, Clip(pieces, index * size, size));
    }
    return block;
}
