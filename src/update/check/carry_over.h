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

// Copies each area of -RM to the place of its tag in the new image.
bool RegionMove(const std::vector<RegionMoveDescriptor>& moves);

// With -RA or -Rx: the two steps below.
bool PreserveSmbiosStructures();
// The area stays absent when the flash has none.
bool SaveSmbiosStructures(std::optional<SmbiosArea>& area);
bool RestoreSmbiosStructures(const SmbiosArea& area);
