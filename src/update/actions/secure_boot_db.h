// The replacement of a Secure Boot database that still trusts a QA certificate.
#pragma once

#include <optional>
#include <string_view>

enum class DbUpdate { NothingToDo, Written, Failed };

DbUpdate UpdateVariableDbIfQaCertificate();
// Whether an X.509 list of "db" holds the text. Nothing when the variable cannot be read.
std::optional<bool> FindQaCertificateInDb(std::string_view pattern);
