// Formats and buffers the lines of trace.log.
#include "sim/trace.h"

#include <cinttypes>
#include <cstdio>

namespace sim {

std::string Hex(uint32_t value, int digits)
{
    std::string text(digits, '0');
    for (auto digit = text.rbegin(); digit != text.rend(); ++digit, value >>= 4)
        *digit = "0123456789ABCDEF"[value & 0xF];
    return text;
}

void TraceFields::Number(std::string_view key, uint32_t value, int digits)
{
    Text(key, Hex(value, digits));
}

void TraceFields::Text(std::string_view key, std::string_view text)
{
    constexpr size_t kLongestText = 256;
    line_.append(" ").append(key).append("=");
    for (const uint8_t character : AsBytes(text.substr(0, kLongestText))) {
        if (character > ' ' && character <= '~')
            line_ += static_cast<char>(character);
        else
            line_.append("%").append(Hex(character, 2));
    }
}

void Trace::Smi(uint8_t function, const TraceFields& fields, uint8_t status)
{
    Add("smi " + Hex(function, 2) + fields.Line() + " status=" + Hex(status, 2) + '\n');
}

void Trace::End(Ending how, uint64_t milliseconds, size_t leaked)
{
    constexpr const char* kNames[] = {"exit", "restart", "power-off", "power-loss"};
    char line[96];
    std::snprintf(line, sizeof line, "end how=%s clock_ms=%" PRIu64 " leaked=%zu\n",
                  kNames[static_cast<int>(how)], milliseconds, leaked);
    Add(line);
    Flush();
}

void Trace::Flush()
{
    if (file_)
        file_.Append(AsBytes({pending_.data(), used_}));
    used_ = 0;
}

void Trace::Add(std::string_view line)
{
    if (line.size() > pending_.size() - used_)
        Flush();
    used_ += line.copy(pending_.data() + used_, pending_.size() - used_);
}

} // namespace sim
