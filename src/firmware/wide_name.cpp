// Variable names in the form that the firmware takes.
#include "firmware/wide_name.h"

#include "lib/wide_strings.h"

std::u16string WidenVariableName(std::string_view name)
{
    // The routine writes a terminator too.
    std::u16string wide(name.size() + 1, u'\0');
    AsciiToWideN(name.data(), name.size(), wide.data());
    wide.pop_back();
    return wide;
}

ByteVector WideNameBytes(std::u16string_view name)
{
    ByteVector bytes((name.size() + 1) * sizeof(char16_t));
    for (size_t i = 0; i < name.size(); ++i)
        WriteU16(bytes, i * sizeof(char16_t), name[i]);
    return bytes;
}
