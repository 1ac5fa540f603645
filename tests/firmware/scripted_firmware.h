// A PC whose own firmware is deaf, so that a test can play the firmware's part.
#pragma once

#include "support/pc_test.h"

class ScriptedFirmwareTest : public support::PcTest {
protected:
    ScriptedFirmwareTest()
    {
        pc().board.smi.port = 0;
        pc().afterSmi = [this](const CpuRegisters& request, CpuRegisters& answer, sim::Pc&) {
            requests.push_back(request);
            answer.eax &= ~0xFFu;
            if (handler)
                handler(answer);
        };
    }

    static support::Bytes Peek(uint32_t address, size_t size)
    {
        support::Bytes data(size);
        pc().memory.Read(address, data);
        return data;
    }

    static void Poke(uint32_t address, const support::Bytes& data)
    {
        pc().memory.Write(address, data);
    }
    // From the address to the end of its conventional block; 0 outside any.
    static size_t RoomAt(uint32_t address) { return pc().dpmi.ConventionalFrom(address).size(); }

    // Gets the request with AL set to success, and makes the answer of it.
    std::function<void(CpuRegisters&)> handler;
    std::vector<CpuRegisters> requests;
};
