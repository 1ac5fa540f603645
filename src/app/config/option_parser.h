// The command line: cut into tokens, and parsed into the option record.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// Modes of ParseArg. For vendor.opt the mode is the token's number, counted from 1.
inline constexpr int kFirstFileTokenMode = 1;
inline constexpr int kCommandLineMode = 2;

// The arguments start with the program's name; empty ones are skipped. The package's command line
// counts only in single-package mode. A refusal has shown its message.
bool ProcessArgv(std::span<const std::string> arguments, std::string_view packageCommand,
                 std::vector<std::string>& optionTokens);
// Only kFirstFileTokenMode lets a word without a sign pass. A refusal has shown its message.
bool ParseArg(std::string_view token, int mode);

// Whatever shows or logs an option passes it through one of these: they hide the values of -PWD:
// and -PASS:. In a line the value ends where the next option starts.
std::string MaskPasswords(std::string_view line);
// In a single token or argument the value runs to the end, whatever it holds.
std::string MaskPasswordInToken(std::string_view token);

// Aliases, from the [OEM_ARGUMENTS] section of VENDOR.ARG.
void LoadVendorArgAliases();
void ApplyArgAlias(std::string& token);
void FreeArgAliasList();
