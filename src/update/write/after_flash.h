// What is written after the BIOS: the special area, then the EC.
#pragma once

// A failure has set the return code. Once it has succeeded, a second call does nothing.
bool FunctionsAfterFlash();
bool FlashCalpellaME();
