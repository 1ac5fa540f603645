// The replacement of the Secure Boot database.
#include "update/actions/secure_boot_db.h"

#include "CommFunc/files.h"
#include "app/config/settings.h"
#include "firmware/variables.h"
#include "update/image/tags.h"

namespace {

constexpr Guid kImageSecurityDatabaseGuid = {
    0xD719B2CB, 0x3D3A, 0x4596, {0xA3, 0xBC, 0xDA, 0xD0, 0x0E, 0x67, 0x65, 0x6F}};
constexpr Guid kX509CertificateGuid = {
    0xA5C059A1, 0x94E4, 0x4AA7, {0x87, 0xB5, 0xAB, 0x15, 0x5C, 0x2B, 0xF0, 0x72}};
constexpr uint32_t kTimeBasedAuthenticatedWrite = 0x20;

namespace SignatureList {
constexpr uint32_t kListSize = 16;
constexpr uint32_t kHeadSize = 28;
} // namespace SignatureList

} // namespace

DbUpdate UpdateVariableDbIfQaCertificate()
{
    const auto found = FindQaCertificateInDb("QA Certificate.");
    if (found == false)
        return DbUpdate::NothingToDo;
    HeapBlock replacement;
    if (!found ||
        !ReadFileReportErrors(g_IniSettings.Others.FileNameForUpdateVariableDB, replacement))
        return DbUpdate::Failed;
    const int status = WriteVariableEx(u"db", kImageSecurityDatabaseGuid,
                                       kDefaultVariableAttributes | kTimeBasedAuthenticatedWrite,
                                       replacement.Bytes());
    return status == KOVRA_SUCCESS ? DbUpdate::Written : DbUpdate::Failed;
}

std::optional<bool> FindQaCertificateInDb(std::string_view pattern)
{
    ByteVector db;
    if (ReadVariableByName("db", kImageSecurityDatabaseGuid, db) != KOVRA_SUCCESS)
        return std::nullopt;

    for (ByteView rest = db; rest.size() >= kGuidSize;) {
        const uint32_t listSize = ReadU32(rest, SignatureList::kListSize);
        const bool isList =
            ReadGuid(rest, 0) == kX509CertificateGuid && listSize >= SignatureList::kHeadSize;
        if (isList && SearchDataForward(Clip(Clip(rest, 0, listSize), SignatureList::kHeadSize),
                                        AsBytes(pattern)))
            return true;
        rest = Clip(rest, isList ? listSize : 1);
    }
    return false;
}
