// The single package: the tool's own file, with images, settings and messages appended.
#pragma once

#include "update/image/tags.h"

// In upper case, with backslashes.
extern std::string g_szProgramPath;

struct PackageRecords {
    TagSearch ext;
    TagSearch rom;
    TagSearch ini;
    TagSearch messages;
};

// Looks for a package in the program's file. If there is one: sets single-package mode, takes its
// texts and its image 0, holds the arguments against its list, and gives its command line.
bool SinglePackageCheckAndGetIni(std::span<const std::string> arguments, std::string& command);
PackageRecords CheckSinglePackage(ByteView file);
// A record that is absent, or points outside the package, leaves the text as it is.
void LoadSinglePkgIni(ByteView package, const TagSearch& record, std::string& text);
// Gives the first argument that is not among the allowed words.
std::optional<std::string> ChkPkgFilterArg(std::span<const std::string> arguments,
                                           std::string_view allowed);

// The file offset of the record of image 0 to 99, or of "$EXT_PACK" for index 100.
std::optional<uint32_t> FindPackSignatureInFile(const std::string& path, uint8_t index);
// Makes the image of that name the run's image. A package of one image needs no name.
bool PrepareSinglePackageImage(std::string_view wantedName);
// Forgets where the records were found.
void ClearPackageSearches();
