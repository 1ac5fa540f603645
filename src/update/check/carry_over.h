// Data of this machine that goes from the current flash into the new image.
// Whatever cannot be carried over stops the update, after a message and before any write.
#pragma once

#include "smi_KVT/protect_map.h"
#include "update/flash/region_map.h"
#include "update/image/smbios_area.h"

// With [Others] EnablePrivateRegionMovement: notes whether the image moves a private region.
bool FindPrivateRegionMoves();
bool GetPrivateRegionMapFromRom(RegionList& list);
bool GetPrivateRegionMapFromFile(const std::string& path, RegionList& list);

// Finds the place of each area of -RM: where the new image has its tag.
bool RegionMove(const std::vector<RegionMoveDescriptor>& moves);
// Once the image is loaded: judges where each move's data stands, copies the areas of -RM into
// the new image, and settles whether the flash will go on naming the old places.
bool SettleCarriedData();
// Refuses, before any question is asked, a plan that would lose carried data.
bool CheckCarriedDataPlan();
// Message 100 with the place and the reason; the flash is untouched.
bool RefuseCarry(std::optional<FlashRange> place, const char* reason);

// With -RA or -Rx: the two steps below.
bool PreserveSmbiosStructures();
// The area stays absent when the flash has none.
bool SaveSmbiosStructures(std::optional<SmbiosArea>& area);
bool RestoreSmbiosStructures(const SmbiosArea& area);
