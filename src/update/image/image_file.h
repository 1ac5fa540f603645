// The image file of the run, and where in it the bytes for the flash are.
#pragma once

#include "lib/heap_block.h"
#include "update/image/pfat_image.h"

// The image file as it was read, or the selected image of a package without its HDR header.
extern HeapBlock g_pbyImageFile;

// The file is read once in a run, so the bytes that were checked are the bytes that get written.
// A package ignores the path. A failure is reported.
std::optional<ByteView> ReadImageFile(const std::string& path);
// The image that ReadImageFile gave, with the HDR header that a package strips from it.
ByteView StoredImage();
// Gives up the buffer. Views of it stay valid for as long as its new owner keeps it.
HeapBlock TakeImageFile();
void FreeImageFile();

struct BiosData {
    ByteView bytes; // an EC image may stand in front of the BIOS
    std::optional<PfatImage> pfat;
};

// What the loader put into the new image, as the file holds it. Empty for a part of a file.
extern BiosData g_NewBiosData;

// Where the BIOS image starts in the file and how large it is: the image without its HDR header
// and trailer. Nothing, after a message, for a damaged header.
std::optional<ByteView> GetBiosImageSize(ByteView image);
// Unwraps a secure, HDR or PFAT image. Nothing, after a message, when the image claims more than
// it holds.
std::optional<BiosData> LocateBiosData(ByteView image);
