// A run of the tool, from its arguments to its exit status.
#pragma once

int MainFlow(int argc, char* argv[]);

// False, after a message, when memory is short.
bool InitRomBuffers();
// With -EP, a failed run waits for a key before it ends.
void WaitAfterFailure();
// Releases all that the run holds. Both may be called twice.
void EndProgram();
void FreeImageBuffers();
