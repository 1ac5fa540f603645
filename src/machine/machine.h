// The only door to the outside: all that the tool needs of the PC, DOS and the DPMI host.
// The functions are bound at link time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Processor and ports

struct CpuRegisters {
    uint32_t eax, ebx, ecx, edx, esi, edi;
};

// Loads the registers, writes AL to port DX and hands the registers back as they are afterwards.
void MachineSoftwareSmi(CpuRegisters& registers);
// Takes the leaf from EAX and the sub-leaf from ECX.
void MachineCpuId(CpuRegisters& registers);
uint64_t MachineReadMsr(uint32_t number);
void MachineWriteMsr(uint32_t number, uint64_t value);

uint8_t MachineIn8(uint16_t port);
uint16_t MachineIn16(uint16_t port);
uint32_t MachineIn32(uint16_t port);
void MachineOut8(uint16_t port, uint8_t value);
void MachineOut16(uint16_t port, uint16_t value);
void MachineOut32(uint16_t port, uint32_t value);
// The string forms: one transfer at the same port for each element, in order.
void MachineInString8(uint16_t port, std::span<uint8_t> values);
void MachineInString16(uint16_t port, std::span<uint16_t> values);
void MachineInString32(uint16_t port, std::span<uint32_t> values);
void MachineOutString8(uint16_t port, std::span<const uint8_t> values);
void MachineOutString16(uint16_t port, std::span<const uint16_t> values);
void MachineOutString32(uint16_t port, std::span<const uint32_t> values);

// Memory below 1 MB

struct ConventionalBlock {
    uint16_t segment;
    uint16_t selector;
};

std::optional<ConventionalBlock> MachineAllocConventional(uint16_t paragraphs);
void MachineFreeConventional(uint16_t selector);
void MachineReadConventional(uint32_t address, std::span<uint8_t> data);
void MachineWriteConventional(uint32_t address, std::span<const uint8_t> data);

// Memory above 1 MB: map a physical range, put a descriptor on the mapping, copy through that.

// Gives the linear address of the mapping.
std::optional<uint32_t> MachineMapPhysical(uint32_t address, uint32_t size);
void MachineUnmapPhysical(uint32_t linear);
// Gives the selector of a data descriptor that covers the linear range.
std::optional<uint16_t> MachineAllocDescriptor(uint32_t linear, uint32_t size);
void MachineFreeDescriptor(uint16_t selector);
void MachineFarRead(uint16_t selector, uint32_t offset, std::span<uint8_t> data);
void MachineFarWrite(uint16_t selector, uint32_t offset, std::span<const uint8_t> data);

struct PhysMemInfo {
    uint32_t handle;
    uint32_t size;
    uint32_t address;
};

// The block's address is handed to the firmware as a physical one, so the host must not page.
std::optional<PhysMemInfo> MachineAllocMemoryBlock(uint32_t size);
bool MachineFreeMemoryBlock(uint32_t handle);
bool MachineLockLinear(uint32_t linear, uint32_t size);
void MachineUnlockLinear(uint32_t linear, uint32_t size);

// Clock

void MachineDelay(uint32_t microseconds);
std::time_t MachineTime();

// Keyboard

// One key, without echo. ESC when the input has ended.
int MachineReadKey();
// One line without its line end; nothing when the input has ended.
std::optional<std::string> MachineReadLine(bool echo);

// Screen: 80 columns of code page 437. Rows and columns count from 0.

struct CursorPosition {
    int row;
    int column;
};

// The text keeps the attributes of the cells it lands on.
void MachineWriteText(std::string_view text);
void MachineWriteColoredText(std::string_view text, uint8_t attribute);
// Blanks whole rows from the cursor in an attribute. The cursor stays.
void MachinePaintRows(uint8_t attribute, int rows);
CursorPosition MachineGetCursor();
void MachineSetCursor(CursorPosition position);
void MachineShowCursor(bool visible);
void MachineClearScreen();

// DOS. Every path is a DOS path.

struct DosVersion {
    uint8_t majorNumber;
    uint8_t minorNumber;
};

DosVersion MachineTrueDosVersion();
// The full path of the running program.
std::string MachineProgramPath(const char* argv0);
std::FILE* MachineOpenFile(const char* path, const char* mode);
bool MachinePathExists(const char* path);
bool MachineRemoveFile(const char* path);
// Fails when the new name is taken.
bool MachineRenameFile(const char* from, const char* to);
// True also when the folder is there already.
bool MachineMakeDirectory(const char* path);
// With its drive letter.
std::optional<std::string> MachineCurrentDirectory();
// The command interpreter's "pause".
void MachinePause();
