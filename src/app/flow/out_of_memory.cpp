// The end of a run whose heap has run out.
#include "app/flow/out_of_memory.h"

#include "app/config/options.h"
#include "app/config/return_code.h"
#include "app/flow/main_flow.h"
#include "app/report/console.h"
#include "app/report/messages.h"
#include "firmware/calls.h"
#include "firmware/slots.h"
#include "lib/bytes.h"
#include "platform/speaker.h"
#include "smi_KVT/completion.h"
#include "update/write/flash_rom.h"

#include <cstdlib>
#include <memory>

namespace {

// Given back first, so that the report and the calls that close the run find room.
constexpr size_t kReserveSize = 64 * kKilobyte;

std::unique_ptr<uint8_t[]> g_Reserve;

// How far the end has come. A request that fails on the way goes on with the next step.
enum EndStep { NOT_ENDING, CLOSING_THE_RUN, RELEASING, EXITING };
EndStep g_EndStep = NOT_ENDING;

// What the guards of the interrupted steps would have undone, and the stop of a failed run.
void CloseTheRun()
{
    g_Reserve.reset();
    FreeAllPhysMemory();
    // Once a write has gone out, only this status sends the user to run the update again.
    if (HasWriteBeenSent())
        SetReturnCodeByError(ERROR_WRITE_ROM);
    ShowMessage(MESSAGE_ALLOC_MEM_FAILED);

    AbandonFlashROM();
    ShowNormalCursor();
    if (g_ArgOptions.bBeep)
        StopSpeaker();
    if (IsFlashSequenceOpen())
        FlashComplete_KVT(RunEnd::Failed);
    WaitAfterFailure();
}

[[noreturn]] void EndRunOutOfMemory()
{
    if (g_EndStep < CLOSING_THE_RUN) {
        g_EndStep = CLOSING_THE_RUN;
        CloseTheRun();
    }
    if (g_EndStep < RELEASING) {
        g_EndStep = RELEASING;
        FreeAllPhysMemory();
        EndProgram();
    }
    const int code = GetReturnCode();
    if (g_EndStep < EXITING) {
        g_EndStep = EXITING;
        std::exit(code);
    }
    std::_Exit(code);
}

} // namespace

OutOfMemoryEnd::OutOfMemoryEnd() : previous_(std::set_new_handler(EndRunOutOfMemory))
{
    g_Reserve = std::make_unique_for_overwrite<uint8_t[]>(kReserveSize);
}

OutOfMemoryEnd::~OutOfMemoryEnd()
{
    std::set_new_handler(previous_);
    g_Reserve.reset();
}
