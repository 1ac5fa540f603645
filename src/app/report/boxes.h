// Framed boxes and coloured bands for power and model errors.
#pragma once

#include <cstdint>
#include <string_view>

void ShowModelMismatchBox(std::string_view newModel, std::string_view currentModel);

// These three wait for a key, in quiet mode too.
void ShowAcAdapterErrorBox();
void ShowBatteryMissingBox();
void ShowBatteryCapacityBox();

void ShowAcDcRequiredBox();
void ShowBatteryTooLowBox();

// OEM Tessel has one box for all three.
void ShowAcAdapterErrorBoxOem();
void ShowBatteryMissingBoxOem();
void ShowBatteryCapacityBoxOem();

// A catalogue message in a band.
void ShowAcRequiredMessage();
void ShowAcDcRequiredMessage();
void ShowDcRequiredMessage();
void ShowBatteryBelowBoundMessage(uint8_t bound, uint8_t life);
