// The MULTI_FD rules, by which one folder serves several boards.
//
// A rule is a hardware condition, an image file, a reserved field and a settings file, with commas
// between all fields. Rule 0 is not used. A rule that cannot be parsed or tested does not match.
#pragma once

#include <optional>
#include <span>
#include <string>

// The image file of the first rule that matches.
std::optional<std::string> ParseIniMultiFd(std::span<const std::string> rules);
// The settings file of the first rule that matches and names one.
std::optional<std::string> ParseIniMultiFdToGetPlatformIni(std::span<const std::string> rules);
