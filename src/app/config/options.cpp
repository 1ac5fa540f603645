// The option record.
#include "app/config/options.h"

ArgOptions g_ArgOptions;
Guid g_VariableGuid;
std::string g_szEraseVariableFile;
std::string g_szIniFolder;

namespace {

bool g_bHasArguments = false;
bool g_bSinglePackageMode = false;

} // namespace

void InitArgumentOptions()
{
    using namespace std::string_literals;
    g_ArgOptions = ArgOptions();
    g_ArgOptions.szSerialNumber = "E\0n\0g\0l\0i\0s\0h\0"s; // UTF-16
    g_VariableGuid = {};
    g_szEraseVariableFile.clear();
    g_szIniFolder.clear();
}

bool HasSecureDataOption()
{
    return g_ArgOptions.bFlashNvStorage || g_ArgOptions.bFlashOemData ||
           g_ArgOptions.bFlashVariableArea || g_ArgOptions.bFlashSpecialType;
}

void RecordArgumentCount(int argc)
{
    SetHasArguments(argc > 1);
}

void SetHasArguments(bool hasArguments)
{
    g_bHasArguments = hasArguments;
}

bool HasArguments()
{
    return g_bHasArguments;
}

void SetSinglePackageMode(bool isPackage)
{
    g_bSinglePackageMode = isPackage;
}

bool IsSinglePackageMode()
{
    return g_bSinglePackageMode;
}
