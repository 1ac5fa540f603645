// Keys and values of an INI text that is held in memory.
#pragma once

#include "lib/heap_block.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Lines

enum IniLineStatus { INI_LINE_COMPLETE = 0, INI_LINE_TEXT_ENDED = -1, INI_LINE_TOO_LONG = -2 };

// Takes one line, with its line end, off the front of the text. Only a complete one has a
// successor.
IniLineStatus ReadIniLine(std::string_view& text, std::string_view& line);
std::string_view TrimIniLine(std::string_view line);
// What stands between the brackets of a header line.
std::string_view GetIniSectionName(std::string_view line);

// Keys. Names match without regard to case. With `record`, a key that is found is also added to
// the passing data.

// The value as it stands: leading blanks and quotes are part of it.
std::optional<std::string> GetPrivateProfileString_KVT(std::string_view section,
                                                       std::string_view key, std::string_view text,
                                                       bool record = false);
int32_t GetPrivateProfileInt_KVT(std::string_view section, std::string_view key, int32_t fallback,
                                 std::string_view text, bool record = false);
uint32_t GetPrivateProfileHex_KVT(std::string_view section, std::string_view key, uint32_t fallback,
                                  std::string_view text, bool record = false);
// "5" or "anything,5".
int32_t GetPrivateProfileRetCode_KVT(std::string_view section, std::string_view key,
                                     int32_t fallback, std::string_view text, bool record = false);
// Gives the value, and appends the valid data types in it to the list, which holds ten at most.
std::optional<std::string> GetPrivateProfileDataTypes_KVT(std::string_view section,
                                                          std::string_view key,
                                                          std::vector<uint32_t>& types,
                                                          std::string_view text,
                                                          bool record = false);
std::pair<uint32_t, uint32_t> GetPrivateProfileHexPair_KVT(std::string_view section,
                                                           std::string_view key, uint32_t fallback,
                                                           std::string_view text,
                                                           bool record = false);
// Changes the two texts only when the value has a second part.
void GetPrivateProfileStrPair_KVT(std::string_view section, std::string_view key,
                                  std::string& first, std::string& second, std::string_view text,
                                  bool record = false);
// A header answers for every name that starts with its own.
bool IsIniSectionExist(std::string_view section, std::string_view text);

// Passing data: the recorded keys, which the firmware is told about. Entry n of each list, in
// square brackets, belongs to the same key.

struct PassingData {
    std::string sections;
    std::string keys;
    std::string values;
};

// The room of each list, terminator included. A key that does not fit is left out of all three.
inline constexpr size_t kPassingListSize = 4096;

const PassingData& GetPassingData();
void ClearPassingData();
void SetPlatformIniPassingData(std::string_view section, std::string_view key,
                               std::string_view value);

// Values

// Blanks and tabs at both ends, then one pair of double quotes.
std::string_view TrimSpaceAndQuote(std::string_view text);
uint32_t IniHexStrToUint(std::string_view text);
// Three fields, and all further ones joined as the fourth.
std::vector<std::string> SplitIniFields(std::string_view text);
ByteVector IniHexTextToBytes(std::string_view text);

// Files

std::string_view GetPlatformIniName();
// Silent, and content with an empty file.
bool ReadWholeFile(const std::string& path, HeapBlock& out);
// Replaces the value of a key that the section has already. True when the file was changed.
bool WritePrivateProfileString_KVT(std::string_view section, std::string_view key,
                                   std::string_view value, const std::string& path);
bool WriteIniKeyValue(std::string_view section, std::string_view key, std::string_view value,
                      const std::string& path);
