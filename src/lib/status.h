// The status numbers of the utility library and of the buffered firmware layer.
#pragma once

enum LibStatus : int {
    LIB_SUCCESS = 0,
    LIB_FAILURE = 1,
    LIB_BUFFER_TOO_SMALL = 2,
    LIB_BAD_ARGUMENT = 4, // a bad size, a value out of range, or malformed data
    LIB_BAD_EXTENT = 6,   // a ROM of size 0, or a header that lies beyond its buffer
    LIB_NOT_SUPPORTED = 8,
    LIB_OUT_OF_MEMORY = 11,
    LIB_NOT_FOUND = 16,
    LIB_BAD_DIRECTORY = 19,
    LIB_LOCKED = 22,
    LIB_SHORT_READ = 24,
    LIB_ITEM_RESULT_2 = 28,
    LIB_ITEM_RESULT_3 = 29,
    LIB_NULL_ARGUMENT = 31,
    LIB_CANNOT_OPEN = 33,
};
