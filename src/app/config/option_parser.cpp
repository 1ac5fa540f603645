// The command line: joined, cut into tokens and handed to the option table.
#include "app/config/option_parser.h"

#include "app/config/ini_reader.h"
#include "app/config/option_values.h"
#include "app/config/options.h"
#include "app/report/console.h"
#include "app/report/log.h"
#include "app/report/messages.h"
#include "lib/text.h"

#include <algorithm>

namespace {

constexpr size_t kNone = std::string_view::npos;
constexpr size_t kMaxArgumentLine = 255;
constexpr size_t kMaxImageName = 1023;
constexpr size_t kMaxAlias = 15;
constexpr std::string_view kPasswordMask = "********";

// In the joined line this stands for a blank that must not end its token. No argument can hold it.
constexpr char kBoundBlank = '\0';

struct ArgAliasNode {
    std::string alias;
    std::string replacement;
};

std::vector<ArgAliasNode> g_ArgAliases;

// A shell takes the quotes away and leaves the blanks, so a value runs to the end of its argument.
std::string WithBoundValue(std::string argument)
{
    const size_t valueStart = argument.size() - GetArgStr(argument).size();
    std::replace(argument.begin() + static_cast<std::ptrdiff_t>(valueStart), argument.end(), ' ',
                 kBoundBlank);
    return argument;
}

// The first blank from `start` on that is not between a pair of double quotes, or the line's end.
size_t FindTokenEnd(std::string_view line, size_t start)
{
    for (size_t at = start; at < line.size(); ++at) {
        if (line[at] == ' ')
            return at;
        if (line[at] == '"' && line.find('"', at + 1) != kNone)
            at = line.find('"', at + 1);
    }
    return line.size();
}

std::vector<std::string> CutIntoTokens(std::string_view line)
{
    std::vector<std::string> tokens;
    for (size_t start = line.find_first_not_of(' '); start != kNone;) {
        const size_t end = FindTokenEnd(line, start);
        ReplaceChar(tokens.emplace_back(line.substr(start, end - start)), kBoundBlank, ' ');
        start = line.find_first_not_of(' ', end);
    }
    return tokens;
}

bool RefuseAsTooLong(const char* what, size_t maxLength)
{
    ShowToolBanner();
    ShowMessage(MESSAGE_INVALID_COMMAND, " (%s is longer than %d characters)", what,
                static_cast<int>(maxLength));
    return false;
}

bool ParseArgumentLine(std::string_view line, std::vector<std::string>& tokens)
{
    if (line.size() > kMaxArgumentLine)
        return RefuseAsTooLong("the option line", kMaxArgumentLine);
    tokens = CutIntoTokens(line);
    for (std::string& token : tokens) {
        ApplyArgAlias(token);
        if (!ParseArg(token, kCommandLineMode))
            return false;
    }
    return true;
}

bool HasVariableOption()
{
    const ArgOptions& options = g_ArgOptions;
    return options.bReadVariable || options.bReadBinaryVariable || options.bWriteVariable ||
           options.bWriteUnicodeVariable || options.bWriteBinaryVariable ||
           options.bEraseVariable || options.bEraseVariableByGuid;
}

void StoreFirstArgument(std::string_view name)
{
    std::string& field = g_ArgOptions.szImageName;
    if (HasVariableOption())
        field = name; // the case of a variable's name matters
    else if (IsSinglePackageMode())
        field = "No File.";
    else
        field = ToDosPath(ToUpper(name));
}

// Where the value of the first password option starts. The sign is not asked for: a password is
// still one when its option is mistyped.
size_t FindPassword(std::string_view text)
{
    for (size_t at = 0; at < text.size(); ++at)
        for (const std::string_view option : {"pwd:", "pass:"})
            if (StartsWithNoCase(text.substr(at), option))
                return at + option.size();
    return kNone;
}

// Takes words without a sign for a part of the value.
size_t FindValueEnd(std::string_view line, size_t start)
{
    for (size_t end = FindTokenEnd(line, start);;) {
        const size_t next = line.find_first_not_of(' ', end);
        if (next == kNone || HasOptionSign(line.substr(next)))
            return end;
        end = FindTokenEnd(line, next);
    }
}

} // namespace

bool ProcessArgv(std::span<const std::string> arguments, std::string_view packageCommand,
                 std::vector<std::string>& optionTokens)
{
    const LogScope log("ProcessArgv");
    optionTokens.clear();

    std::string_view name;
    std::string line(IsSinglePackageMode() ? packageCommand : "");
    bool mayBeName = !IsSinglePackageMode();
    for (size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i].empty())
            continue;
        if (mayBeName && !HasOptionSign(arguments[i]))
            name = arguments[i];
        else
            line.append(" ").append(WithBoundValue(arguments[i]));
        mayBeName = false;
    }

    if (name.size() > kMaxImageName)
        return RefuseAsTooLong("the first argument", kMaxImageName);
    if (!ParseArgumentLine(TrimSpaceAndQuote(line), optionTokens))
        return false;
    StoreFirstArgument(name);
    return true;
}

std::string MaskPasswords(std::string_view line)
{
    std::string masked;
    for (size_t value = FindPassword(line); value != kNone; value = FindPassword(line)) {
        masked.append(line.substr(0, value)).append(kPasswordMask);
        const bool unclosed = line.substr(value).starts_with('"') && line.rfind('"') == value;
        line.remove_prefix(unclosed ? line.size() : FindValueEnd(line, value));
    }
    return masked.append(line);
}

std::string MaskPasswordInToken(std::string_view token)
{
    const size_t value = FindPassword(token);
    return std::string(token.substr(0, value)).append(value == kNone ? "" : kPasswordMask);
}

void LoadVendorArgAliases()
{
    HeapBlock file;
    if (!ReadWholeFile("VENDOR.ARG", file))
        return;

    bool inSection = false;
    for (std::string_view line : SplitTokens(AsText(file.Bytes()), "\n")) {
        if (!inSection) {
            inSection = line.starts_with("[OEM_ARGUMENTS]");
        } else if (line.starts_with('/')) {
            const std::string_view alias = TakeToken(line, " =\r\t");
            const std::string_view replacement = TakeToken(line, " \r\t");
            if (!replacement.empty() && std::max(alias.size(), replacement.size()) <= kMaxAlias)
                g_ArgAliases.push_back({std::string(alias), std::string(replacement)});
        }
    }
}

void ApplyArgAlias(std::string& token)
{
    const auto match = std::ranges::find_if(g_ArgAliases, [&token](const ArgAliasNode& entry) {
        return EqualNoCase(entry.alias, token);
    });
    if (match != g_ArgAliases.end())
        token = match->replacement;
}

void FreeArgAliasList()
{
    g_ArgAliases.clear();
}
