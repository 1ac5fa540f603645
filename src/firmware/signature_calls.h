// The signature call: commands 54h to 57h behind the command byte 47h.
#pragma once

#include "lib/bytes.h"

enum SignatureCommand : uint16_t {
    SIGNATURE_CONTROL = 0x54,
    SIGNATURE_GET_INFO = 0x55,
    SIGNATURE_READ = 0x56,
    SIGNATURE_WRITE = 0x57,
};

inline constexpr int kSignatureNoHeap = -1;
inline constexpr int kSignatureNoSlot = -2;

// Takes the command's arguments from the caller's record and leaves its answer there. Gives the
// firmware's status, one of the two values above, or LIB_BAD_ARGUMENT for a record that is too
// short for its fields or its data.
int Smi47hCommand(SignatureCommand command, ByteSpan record);
// SIGNATURE_CONTROL with the word 0 and the byte 1.
int Smi47hDefaultControl();
