// The MULTI_FD rules.
#include "app/flow/multi_fd.h"

#include "CommFunc/common.h"
#include "app/config/ini_reader.h"
#include "app/report/log.h"
#include "firmware/discovery.h"
#include "lib/start_files.h"
#include "lib/text.h"
#include "platform/hardware.h"
#include "platform/physical_memory.h"
#include "smi_KVT/platform_info.h"

#include <algorithm>

namespace {

// The most characters that a field may have.
constexpr size_t kByteField = 2;
constexpr size_t kWordField = 4;
constexpr size_t kDwordField = 8;
constexpr size_t kNameField = 31;

// What is left of a rule. A field that breaks its limit spoils the whole of it.
struct Fields {
    std::string_view rest;
    char delimiter;
    bool valid = true;
};

std::string_view GetNextToken(Fields& fields)
{
    const std::string_view token = fields.rest.substr(0, fields.rest.find(fields.delimiter));
    fields.rest.remove_prefix(std::min(token.size() + 1, fields.rest.size()));
    return token;
}

std::string_view GetNextTokenLimited(Fields& fields, size_t limit)
{
    const std::string_view token = GetNextToken(fields);
    fields.valid = fields.valid && token.size() <= limit;
    return token;
}

uint32_t ParseHexField(Fields& fields, size_t limit)
{
    return HexStrToUint(GetNextTokenLimited(fields, limit));
}

uint8_t ParseHexByteField(Fields& fields)
{
    return static_cast<uint8_t>(ParseHexField(fields, kByteField));
}

std::optional<uint32_t> ReadPhysicalDword(uint32_t address)
{
    std::array<uint8_t, sizeof(uint32_t)> bytes{};
    if (!AccessPhysicalMemory(true, address, bytes))
        return std::nullopt;
    return ReadU32(bytes, 0);
}

// The length of the mask gives the width of the read.
bool CheckIoCondition(Fields& fields)
{
    const auto port = static_cast<uint16_t>(ParseHexField(fields, kWordField));
    const std::string_view mask = GetNextToken(fields);
    const uint32_t expected = ParseHexField(fields, kDwordField);
    const bool hasWidth =
        mask.size() == kByteField || mask.size() == kWordField || mask.size() == kDwordField;
    return fields.valid && hasWidth &&
           (ReadIoValue(port, static_cast<uint8_t>(mask.size() / 2)) & HexStrToUint(mask)) ==
               expected;
}

bool CheckPciCondition(Fields& fields)
{
    const uint8_t bus = ParseHexByteField(fields);
    const uint8_t device = ParseHexByteField(fields);
    const uint8_t function = ParseHexByteField(fields);
    const uint8_t offset = ParseHexByteField(fields);
    const uint32_t mask = ParseHexField(fields, kDwordField);
    const uint32_t expected = ParseHexField(fields, kDwordField);
    return fields.valid && (ReadPciValue(bus, device, function, offset) & mask) == expected;
}

// The settings are read before the flow looks for the interface, so this rule must do that itself.
bool CheckIdCondition(Fields& fields)
{
    const std::string_view wanted = GetNextToken(fields);
    const auto model = K4RSearchSMI() == 0 ? SMI_GetPlatformModel() : std::nullopt;
    return model && EqualNoCase(*model, wanted);
}

bool CheckOsCondition(Fields& fields)
{
    return GetNextToken(fields) == Format("%d", GetOsBitness());
}

bool CheckMemoryCondition(Fields& fields)
{
    const uint32_t address = ParseHexField(fields, kDwordField);
    const uint32_t mask = ParseHexField(fields, kDwordField);
    const uint32_t expected = ParseHexField(fields, kDwordField);
    const auto value = fields.valid ? ReadPhysicalDword(address) : std::nullopt;
    return value && (*value & mask) == expected;
}

bool CheckMpciioItem(std::string_view text)
{
    Fields item{text, '-'};
    const std::string_view kind = GetNextToken(item);
    return EqualNoCase(kind, "IO") ? CheckIoCondition(item)
                                   : EqualNoCase(kind, "PCI") && CheckPciCondition(item);
}

bool CheckMpciioCondition(Fields& fields)
{
    const uint32_t count = HexStrToUint(GetNextToken(fields));
    for (uint32_t i = 0; i < count; ++i) {
        if (!CheckMpciioItem(GetNextToken(fields)))
            return false;
    }
    return count != 0;
}

struct ConditionKind {
    std::string_view word;
    bool (*holds)(Fields&);
};

constexpr ConditionKind kConditionKinds[] = {
    {"IO", CheckIoCondition}, {"PCI", CheckPciCondition},       {"ID", CheckIdCondition},
    {"OS", CheckOsCondition}, {"MEMORY", CheckMemoryCondition}, {"MPCIIO", CheckMpciioCondition},
};

bool EvaluateMultiFdRule(Fields& fields)
{
    const std::string_view word = GetNextToken(fields);
    return std::ranges::any_of(kConditionKinds, [&](const ConditionKind& kind) {
        return EqualNoCase(word, kind.word) && kind.holds(fields);
    });
}

std::string_view GetMultiFdFileField(Fields& fields)
{
    return GetNextTokenLimited(fields, kNameField);
}

std::string_view GetMultiFdPlatformIniField(Fields& fields)
{
    GetNextToken(fields); // the image file
    GetNextToken(fields); // reserved
    const std::string_view name = GetNextTokenLimited(fields, kNameField);
    fields.valid = fields.valid && !name.empty();
    return name;
}

std::optional<std::string> ScanRules(std::span<const std::string> rules,
                                     std::string_view (*takeName)(Fields&))
{
    for (const std::string& rule : rules.subspan(1)) {
        Fields fields{TrimSpaceAndQuote(rule), ','};
        if (!EvaluateMultiFdRule(fields))
            continue;
        const std::string_view name = takeName(fields);
        if (fields.valid)
            return std::string(name);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> ParseIniMultiFd(std::span<const std::string> rules)
{
    const LogScope log("ParseIniMultiFd");
    return ScanRules(rules, GetMultiFdFileField);
}

std::optional<std::string> ParseIniMultiFdToGetPlatformIni(std::span<const std::string> rules)
{
    const LogScope log("ParseIniMultiFdToGetPlatformIni");
    return ScanRules(rules, GetMultiFdPlatformIniField);
}
