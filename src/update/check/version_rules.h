// Whether the version of the image may replace the running one.
#pragma once

#include <string_view>

// By the rule that the settings and the vendor select. A refusal has shown its message.
bool CheckVersionRule(std::string_view currentVersion, std::string_view newVersion);
