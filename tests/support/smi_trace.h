// A board's trace.log, parsed.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace support {

struct TracedCall {
    uint8_t function = 0;
    uint8_t status = 0;
    std::map<std::string, std::string> fields;
    std::string line;

    // A hexadecimal field; throws when the call has none of that name.
    uint32_t operator[](const std::string& key) const;
};

struct SmiTrace {
    std::vector<TracedCall> calls;
    std::string how; // empty while the run goes on
    uint64_t clockMs = 0;
    int leaked = 0;

    size_t Count(uint8_t function) const { return Calls(function).size(); }
    std::vector<TracedCall> Calls(uint8_t function) const;
    std::vector<std::string> Lines(uint8_t function) const;
    // One field of each call of a function: Values(0x15, "addr").
    std::vector<uint32_t> Values(uint8_t function, const std::string& key) const;
    // The function of every call, in order.
    std::vector<int> Functions() const;
};

SmiTrace ParseSmiTrace(const std::string& text);

std::ostream& operator<<(std::ostream& stream, const TracedCall& call);

} // namespace support
