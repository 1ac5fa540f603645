// The actions that take images out of a single package: -extrfd and -writehdrfile.
#pragma once

#include <optional>
#include <span>
#include <string>

// Finds -extrfd and its folder, and empties those arguments so that no other check sees them.
// Gives the folder.
std::string CheckExtrfdCommand(std::span<std::string> arguments);
// The index of the argument that equals the word, without regard to case.
std::optional<size_t> IsCommandFound(std::span<const std::string> arguments, std::string word);
// Writes every image of the package into the folder.
bool FuncCommand_extrfd(const std::string& folder);
// Only reads the package, with the failure texts of -extrfd.
bool ExportSinglePkg1stPackedBiosFd();

// Writes image 0 of the package, as it is stored, beside the program, whichever image the run
// has selected.
bool SaveHdrFile();
