// The firmware's two password interfaces: function 43h, and that of OEM Lunet.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

enum PasswordMode : uint8_t { PASSWORD_ASK_REQUIRED = 0, PASSWORD_CHECK = 1 };
enum class PasswordVerdict { Correct, WrongTryAgain, WrongNoMoreTries };

// These three give nothing when the call fails.
std::optional<uint8_t> SMI_CheckPasswordByBios(PasswordMode mode, std::string_view password);
std::optional<bool> IsPasswordRequired();
std::optional<PasswordVerdict> VerifyPassword(std::string_view password);
// Takes the password from -PWD: or the keyboard, once in a run. True also when none is required.
bool CheckPassword();

bool IsPasswordInterfaceSupported();
// Nothing when the call fails.
std::optional<bool> HasBiosPassword();
PasswordVerdict VerifyBiosPassword(std::string_view password);
// The same for OEM Lunet, with -PASS: for the first of three tries.
bool CheckFlashPassword();
