// Finds the SMI command port and the command value, and holds them for the triggers.
#pragma once

#include <cstdint>

// 0 when both were found and stored. -1 leaves them as they were: B2h and EFh at the start.
int K4RSearchSMI();
int SearchSmiPortByAcpi();

void SetSmiPort(uint16_t port);
void SetSmiValue(uint16_t value);
uint16_t GetSmiPort();
uint16_t GetSmiValue();
uint16_t GetSmiCmdPort();
uint16_t GetSwSmiValue();

// The older form of the search: it stores nothing and reports its own failures. Without a
// signature in memory the value stays as the caller set it, or becomes EFh when that is 0.
bool FindSMICommadPort(uint8_t& value, uint16_t& port);
