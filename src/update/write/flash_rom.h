// The update itself: the last questions, one write path, and the OEM hooks around it.
#pragma once

// The image must be loaded and checked. A failure has set the return code.
bool FlashROM();
// Initialisation, the update-block load and FlashROM in one.
bool FlashRomSequence();

// For a run that ends inside FlashROM without coming back through it: runs what FlashROM runs on
// every way out. Nothing outside FlashROM.
void AbandonFlashROM();

// Whether this run hands its image to the firmware as a capsule.
bool IsCapsulePath();
bool JustBeforeWriteProcess();
void JustAfterWriteProcess(bool succeeded);
