// trace.log: one line for each SMI, and a last one for how the run ended.
#pragma once

#include "sim/host_file.h"

#include <array>

namespace sim {

enum class Ending { Exit, Restart, PowerOff, PowerLoss };

// The `key=value` fields of one line.
class TraceFields {
public:
    void Byte(std::string_view key, uint8_t value) { Number(key, value, 2); }
    void Dword(std::string_view key, uint32_t value) { Number(key, value, 8); }
    // Blanks and unprintable characters become %XX, so that the text stays one field.
    void Text(std::string_view key, std::string_view text);

    const std::string& Line() const { return line_; }

private:
    void Number(std::string_view key, uint32_t value, int digits);

    std::string line_;
};

// Upper case, with leading zeros.
std::string Hex(uint32_t value, int digits);

class Trace {
public:
    // Until this is called, lines are dropped.
    void Open(const std::string& path) { file_ = HostFile::Create(path); }

    void Smi(uint8_t function, const TraceFields& fields, uint8_t status);
    // These two allocate nothing, so a signal handler may call them.
    void End(Ending how, uint64_t milliseconds, size_t leaked);
    void Flush();

private:
    void Add(std::string_view line);

    HostFile file_;
    std::array<char, 16 * kKiB> pending_;
    size_t used_ = 0;
};

} // namespace sim
