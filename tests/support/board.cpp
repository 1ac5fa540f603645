// Makes a board's files and reads them back.
#include "support/board.h"

#include <sstream>
#include <utility>

namespace support {
namespace {

std::string VariableFile(std::string_view name, std::string_view guid)
{
    std::string file = "vars/" + std::string(name) + '-';
    for (const unsigned char digit : guid)
        file += static_cast<char>(std::tolower(digit));
    return file;
}

std::string HexText(uint64_t number)
{
    std::ostringstream text;
    text << std::hex << std::uppercase << number;
    return text.str();
}

struct SameBytesMatcher {
    using is_gtest_matcher = void;

    bool MatchAndExplain(const Bytes& actual, std::ostream* why) const
    {
        if (actual == expected)
            return true;
        const auto [got, wanted] =
            std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
        if (why && got != actual.end() && wanted != expected.end())
            *why << "first differing at offset " << HexText(got - actual.begin()) << "h, with "
                 << HexText(*got) << "h for " << HexText(*wanted) << "h, ";
        if (why)
            *why << HexText(actual.size()) << "h bytes long";
        return false;
    }

    void DescribeTo(std::ostream* stream) const
    {
        *stream << "the expected " << HexText(expected.size()) << "h bytes";
    }

    void DescribeNegationTo(std::ostream* stream) const { *stream << "any other bytes"; }

    Bytes expected;
};

} // namespace

Board::Board(std::string_view keys, Bytes flash)
{
    Keys(keys).SetFlash(std::move(flash));
}

Board& Board::Keys(std::string_view lines)
{
    if (!lines.empty())
        keys_.append(lines) += '\n';
    files.WriteText("board.ini", keys_);
    return *this;
}

Board& Board::Key(std::string_view name, std::initializer_list<uint64_t> numbers)
{
    std::string line(name);
    const char* separator = " = 0x";
    for (const uint64_t number : numbers)
        line.append(std::exchange(separator, ", 0x")).append(HexText(number));
    return Keys(line);
}

Board& Board::SetFlash(Bytes flash)
{
    oldFlash_ = std::move(flash);
    files.Write("flash.bin", oldFlash_);
    return *this;
}

Board& Board::SetVariable(std::string_view name, std::string_view guid, const Bytes& data)
{
    files.Write(VariableFile(name, guid), data);
    return *this;
}

std::optional<Bytes> Board::Variable(std::string_view name, std::string_view guid) const
{
    const std::string file = VariableFile(name, guid);
    return files.Has(file) ? std::optional(files.Read(file)) : std::nullopt;
}

Board& Board::SetMemory(uint32_t address, const Bytes& data)
{
    files.Write("memory/" + HexText(address) + ".bin", data);
    return *this;
}

Bytes Board::Received(std::string_view name) const
{
    const std::string file = "received/" + std::string(name);
    return files.Has(file) ? files.Read(file) : Bytes();
}

RunResult Board::Run(const std::vector<std::string>& arguments, RunOptions options) const
{
    options.board = files.Path();
    if (options.drive.empty())
        options.drive = disk.Path();
    if (options.folder.empty())
        options.folder = disk.Path();
    return RunTool(arguments, options);
}

testing::Matcher<const Bytes&> SameBytes(Bytes expected)
{
    return SameBytesMatcher{std::move(expected)};
}

} // namespace support
