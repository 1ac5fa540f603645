// The firmware's two password interfaces.
#include "smi_KVT/password.h"

#include "app/config/options.h"
#include "app/config/vendor.h"
#include "app/report/console.h"
#include "app/report/log.h"
#include "app/report/refusal.h"
#include "firmware/password_calls.h"
#include "lib/runtime.h"
#include "machine/machine.h"
#include "smi_KVT/frame.h"

#include <utility>

namespace {

namespace PasswordCheckRequest {
constexpr std::string_view kTag = "$PASSWDI";
constexpr uint32_t kLength = 8;
constexpr uint32_t kMode = 12;     // in the answer: 1 when a password is required
constexpr uint32_t kPassword = 13; // in the answer: the verdict
constexpr uint32_t kMaxPassword = 255;
constexpr uint32_t kSize = 269;
} // namespace PasswordCheckRequest

enum VerdictByte : uint8_t { VERDICT_CORRECT = 0, VERDICT_TRY_AGAIN = 1 };

constexpr int kMaxTries = 3;
constexpr size_t kMaxLunetPassword = 63;
// The number under which the firmware's reports name the OEM password interface.
constexpr uint8_t kOemPasswordFunction = 0x40;

// Nothing when there is no password left to try.
std::optional<std::string> NextPassword(int triesMade)
{
    // The firmware counts the tries, but a given password does not get better by repetition.
    if (!g_ArgOptions.szPassword.empty())
        return triesMade < kMaxTries ? std::optional(g_ArgOptions.szPassword) : std::nullopt;
    Print("\nPassword Confirmation\n");
    Print("Please enter password: ");
    return MachineReadLine(false);
}

std::optional<std::string> NextLunetPassword()
{
    if (!g_ArgOptions.szPass.empty())
        return std::exchange(g_ArgOptions.szPass, {});
    LibPrintf("Please input password: ");
    return MachineReadLine(false);
}

} // namespace

std::optional<uint8_t> SMI_CheckPasswordByBios(PasswordMode mode, std::string_view password)
{
    using namespace PasswordCheckRequest;
    LogScope log("SMI_CheckPasswordByBios");
    std::array<uint8_t, kSize> record{};
    WriteTag(record, 0, kTag);
    WriteU32(record, kLength, kSize);
    WriteU8(record, kMode, mode);
    WriteTag(record, kPassword, password.substr(0, kMaxPassword));
    if (IsSmiSuccess(KovraCall43h(record)))
        return record[mode == PASSWORD_ASK_REQUIRED ? kMode : kPassword];
    ShowKovraFailure(0x43);
    log.Leave(" (al != KOVRA_SUCCESS)");
    return std::nullopt;
}

std::optional<bool> IsPasswordRequired()
{
    const auto answer = SMI_CheckPasswordByBios(PASSWORD_ASK_REQUIRED, "");
    return answer ? std::optional(*answer == 1) : std::nullopt;
}

std::optional<PasswordVerdict> VerifyPassword(std::string_view password)
{
    const auto answer = SMI_CheckPasswordByBios(PASSWORD_CHECK, password);
    if (!answer)
        return std::nullopt;
    if (*answer == VERDICT_CORRECT)
        return PasswordVerdict::Correct;
    return *answer == VERDICT_TRY_AGAIN ? PasswordVerdict::WrongTryAgain
                                        : PasswordVerdict::WrongNoMoreTries;
}

bool CheckPassword()
{
    LogScope log("CheckPassword");
    const auto required = IsPasswordRequired();
    if (!required)
        return log.Fail("Call SMI_CheckPasswordByBios fail");
    if (!*required || g_ArgOptions.bPasswordState) {
        log.Leave(*required ? "Password was checked and passed" : "Don't need to check password");
        return true;
    }

    std::optional verdict = PasswordVerdict::WrongTryAgain;
    for (int tries = 0; verdict == PasswordVerdict::WrongTryAgain; ++tries) {
        const auto password = NextPassword(tries);
        verdict = password ? VerifyPassword(*password) : PasswordVerdict::WrongNoMoreTries;
    }
    if (!verdict)
        return log.Fail("Call SMI_CheckPasswordByBios fail");
    if (verdict != PasswordVerdict::Correct) {
        ShowMessage(MESSAGE_INCORRECT_PASSWORD);
        return log.Fail("Password incorrect");
    }
    g_ArgOptions.bPasswordState = true;
    Print("\nPassword is correct.\n");
    return true;
}

bool IsPasswordInterfaceSupported()
{
    return PwdSmiQuery() == LIB_SUCCESS;
}

// A state read that failed says nothing about the password, which may well be set.
std::optional<bool> HasBiosPassword()
{
    uint32_t state = 0;
    switch (PwdSmiGetState(state)) {
    case LIB_SUCCESS:
        return state != 0;
    case LIB_NOT_SUPPORTED:
    case LIB_NOT_FOUND:
        return false;
    default:
        return std::nullopt;
    }
}

PasswordVerdict VerifyBiosPassword(std::string_view password)
{
    const int status = PwdSmiVerify(password);
    if (status == LIB_SUCCESS)
        return PasswordVerdict::Correct;
    return status == LIB_LOCKED ? PasswordVerdict::WrongNoMoreTries
                                : PasswordVerdict::WrongTryAgain;
}

bool CheckFlashPassword()
{
    // A firmware without the interface leaves the query unanswered, which reads as a failure.
    if (!IsVendorId(kVendorLunet) || !IsPasswordInterfaceSupported())
        return true;
    const auto passwordSet = HasBiosPassword();
    if (!passwordSet)
        return ShowKovraFailure(kOemPasswordFunction);
    if (!*passwordSet)
        return true;

    for (int tries = 1;; ++tries) {
        const auto password = NextLunetPassword();
        if (!password)
            return Refuse(MESSAGE_INCORRECT_PASSWORD);
        const PasswordVerdict verdict = VerifyBiosPassword(password->substr(0, kMaxLunetPassword));
        if (verdict == PasswordVerdict::Correct)
            return true;
        if (verdict == PasswordVerdict::WrongNoMoreTries || tries == kMaxTries) {
            LibPrintf("Input password %d times fail.\n", kMaxTries);
            return false;
        }
        LibPrintf("Password fail! ");
    }
}
