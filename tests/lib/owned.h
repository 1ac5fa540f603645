// Takes over a string that the utility library handed out.
#pragma once

#include "lib/runtime.h"

#include <optional>
#include <string>

template <typename Char>
std::optional<std::basic_string<Char>> Owned(Char* text)
{
    if (text == nullptr)
        return std::nullopt;
    std::basic_string<Char> copy = text;
    LibFree(text);
    return copy;
}
