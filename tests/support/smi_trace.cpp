// Parses and queries a trace.
#include "support/smi_trace.h"

#include <sstream>

namespace support {
namespace {

std::map<std::string, std::string> ReadFields(std::istream& words)
{
    std::map<std::string, std::string> fields;
    for (std::string word; words >> word;) {
        const size_t equals = word.find('=');
        fields[word.substr(0, equals)] = word.substr(equals + 1);
    }
    return fields;
}

} // namespace

uint32_t TracedCall::operator[](const std::string& key) const
{
    if (!fields.contains(key))
        throw std::out_of_range("no field " + key + " in: " + line);
    return std::stoul(fields.at(key), nullptr, 16);
}

std::vector<TracedCall> SmiTrace::Calls(uint8_t function) const
{
    std::vector<TracedCall> found;
    for (const TracedCall& call : calls)
        if (call.function == function)
            found.push_back(call);
    return found;
}

std::vector<std::string> SmiTrace::Lines(uint8_t function) const
{
    std::vector<std::string> lines;
    for (const TracedCall& call : Calls(function))
        lines.push_back(call.line);
    return lines;
}

std::vector<uint32_t> SmiTrace::Values(uint8_t function, const std::string& key) const
{
    std::vector<uint32_t> values;
    for (const TracedCall& call : Calls(function))
        values.push_back(call[key]);
    return values;
}

std::vector<int> SmiTrace::Functions() const
{
    std::vector<int> functions;
    for (const TracedCall& call : calls)
        functions.push_back(call.function);
    return functions;
}

SmiTrace ParseSmiTrace(const std::string& text)
{
    SmiTrace trace;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string kind;
        int function = 0;
        words >> kind;
        if (kind == "smi" && words >> std::hex >> function) {
            TracedCall call{static_cast<uint8_t>(function), 0, ReadFields(words), line};
            call.status = call["status"];
            trace.calls.push_back(std::move(call));
        } else if (kind == "end") {
            const auto fields = ReadFields(words);
            trace.how = fields.at("how");
            trace.clockMs = std::stoull(fields.at("clock_ms"));
            trace.leaked = std::stoi(fields.at("leaked"));
        } else {
            throw std::runtime_error("not a trace line: " + line);
        }
    }
    return trace;
}

std::ostream& operator<<(std::ostream& stream, const TracedCall& call)
{
    return stream << call.line;
}

} // namespace support
