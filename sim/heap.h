// The program's heap: the host's, but a board may have it run full at a chosen moment.
//
// Only the program built for the host takes its blocks from here: its operators new and delete
// come from heap_operators.cpp. The simulator's own blocks are the machine's, and the program's
// heap never refuses one of them.
#pragma once

#include <cstddef>

namespace sim {

// While one lives, the simulator is at work, and what is allocated is not the program's.
class SimulatorAtWork {
public:
    SimulatorAtWork();
    SimulatorAtWork(const SimulatorAtWork&) = delete;
    SimulatorAtWork& operator=(const SimulatorAtWork&) = delete;
    ~SimulatorAtWork();
};

// From now on the program's heap holds no more than it holds now: a request of the program gets
// only what has been freed since.
void FillProgramHeap();

// The operators' work: a block of at least one byte, with the standard's calls of the
// new-handler. A failure that is the host's own ends the process.
void* NewBlock(std::size_t size);
// Null, where that would call the new-handler, when there is none.
void* NewBlockOrNull(std::size_t size);
void DeleteBlock(void* block);

} // namespace sim
