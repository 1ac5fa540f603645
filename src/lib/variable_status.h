// The library's status for the result that function 52h gives each variable item.
#pragma once

#include "lib/status.h"

#include <cstdint>
#include <iterator>

inline LibStatus MapVariableStatus(uint32_t itemResult)
{
    constexpr LibStatus kStatuses[] = {LIB_NOT_SUPPORTED, LIB_SUCCESS, LIB_ITEM_RESULT_2,
                                       LIB_ITEM_RESULT_3, LIB_LOCKED};
    return itemResult < std::size(kStatuses) ? kStatuses[itemResult] : LIB_FAILURE;
}
