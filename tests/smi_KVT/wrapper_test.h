// A fixture for the wrappers: the records at their defaults, and a firmware that can be made to
// lie.
#pragma once

#include "app/front_end_test.h"

class WrapperTest : public FrontEndTest {
protected:
    // Lays bytes over each answer of a function, in the buffer that a register points to.
    static void Spoil(uint8_t function, uint32_t CpuRegisters::*buffer, uint32_t offset,
                      const support::Bytes& bytes)
    {
        pc().afterSmi = [=](const CpuRegisters& request, CpuRegisters&, sim::Pc& machine) {
            if (static_cast<uint8_t>(request.eax >> 8) == function)
                machine.memory.Write(request.*buffer + offset, bytes);
        };
    }

    size_t TimesShown(std::string_view text) const
    {
        size_t count = 0;
        for (size_t at = screen.find(text); at != std::string::npos; at = screen.find(text, at + 1))
            ++count;
        return count;
    }
};
