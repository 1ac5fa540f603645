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

struct BitTest {
    uint32_t mask;
    uint32_t expected;

    bool Holds(uint32_t value) const { return (value & mask) == expected; }
};

struct IoCondition {
    uint16_t port;
    uint8_t width;
    BitTest test;
};

struct PciAddress {
    uint8_t bus;
    uint8_t device;
    uint8_t function;
};

struct PciRegister {
    uint8_t offset;
    BitTest test;
};

struct MemoryCondition {
    uint32_t address;
    BitTest test;
};

// Here and below, the items between braces are evaluated from left to right.
BitTest ParseBitTestFields(Fields& fields)
{
    return {ParseHexField(fields, kDwordField), ParseHexField(fields, kDwordField)};
}

// The length of the mask gives the width of the read.
IoCondition ParseIoConditionFields(Fields& fields)
{
    const auto port = static_cast<uint16_t>(ParseHexField(fields, kWordField));
    const std::string_view mask = GetNextToken(fields);
    if (mask.size() != kByteField && mask.size() != kWordField && mask.size() != kDwordField)
        fields.valid = false;
    const auto width = static_cast<uint8_t>(mask.size() / kByteField);
    return {port, width, {HexStrToUint(mask), ParseHexField(fields, kDwordField)}};
}

PciAddress ParsePciAddressFields(Fields& fields)
{
    return {ParseHexByteField(fields), ParseHexByteField(fields), ParseHexByteField(fields)};
}

PciRegister ParsePciRegisterFields(Fields& fields)
{
    return {ParseHexByteField(fields), ParseBitTestFields(fields)};
}

MemoryCondition ParseMemoryConditionFields(Fields& fields)
{
    return {ParseHexField(fields, kDwordField), ParseBitTestFields(fields)};
}

bool CheckIoCondition(Fields& fields)
{
    const auto [port, width, test] = ParseIoConditionFields(fields);
    return fields.valid && test.Holds(ReadIoValue(port, width));
}

bool CheckPciCondition(Fields& fields)
{
    const auto [bus, device, function] = ParsePciAddressFields(fields);
    const auto [offset, test] = ParsePciRegisterFields(fields);
    return fields.valid && test.Holds(ReadPciValue(bus, device, function, offset));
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
    const auto [address, test] = ParseMemoryConditionFields(fields);
    const auto value = fields.valid ? ReadPhysicalDword(address) : std::nullopt;
    return value && test.Holds(*value);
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

bool CheckCondition(Fields& fields)
{
    const std::string_view word = GetNextToken(fields);
    return std::ranges::any_of(kConditionKinds, [&](const ConditionKind& kind) {
        return EqualNoCase(word, kind.word) && kind.holds(fields);
    });
}

using Name = std::optional<std::string>;

Name GetMultiFdFileField(Fields& fields)
{
    const std::string_view name = GetNextTokenLimited(fields, kNameField);
    return fields.valid ? Name(name) : std::nullopt;
}

Name GetMultiFdPlatformIniField(Fields& fields)
{
    GetNextToken(fields); // the image file
    GetNextToken(fields); // reserved
    const std::string_view name = GetNextTokenLimited(fields, kNameField);
    return fields.valid && !name.empty() ? Name(name) : std::nullopt;
}

Name EvaluateMultiFdRule(Fields rule)
{
    return CheckCondition(rule) ? GetMultiFdFileField(rule) : std::nullopt;
}

Name EvaluateMultiFdRuleForPlatformIni(Fields rule)
{
    return CheckCondition(rule) ? GetMultiFdPlatformIniField(rule) : std::nullopt;
}

Name ScanRules(std::span<const std::string> rules, Name (*evaluate)(Fields))
{
    for (size_t number = 1; number < rules.size(); ++number) {
        if (Name name = evaluate({TrimSpaceAndQuote(rules[number]), ','}))
            return name;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> ParseIniMultiFd(std::span<const std::string> rules)
{
    const LogScope log("ParseIniMultiFd");
    return ScanRules(rules, EvaluateMultiFdRule);
}

std::optional<std::string> ParseIniMultiFdToGetPlatformIni(std::span<const std::string> rules)
{
    const LogScope log("ParseIniMultiFdToGetPlatformIni");
    return ScanRules(rules, EvaluateMultiFdRuleForPlatformIni);
}
