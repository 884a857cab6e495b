#pragma once
// Reading a script file the user picked: what the file is and its size are
// checked before a byte is read, so a huge file, a folder or a pipe named
// "x.js" is refused without waiting on it.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "userscripts/UserScriptRecord.h"

enum class UserScriptFileError {
  unreadable,          // the file could not be opened or read
  cannotParseResponse, // not a regular file, too large, not UTF-8 or no named metadata block
};

std::string_view toRaw(UserScriptFileError error);
// The text key of the message shown for the error.
std::string_view localizationKey(UserScriptFileError error);

struct UserScriptFileImport {
  // A file of exactly this many bytes is still read.
  static constexpr std::uint64_t maximumBytes = 2'000'000;
  static constexpr const char* origin = "script.source.file";

  // The file's text: a regular file of at most maximumBytes, strict UTF-8.
  static std::expected<std::string, UserScriptFileError> read(const std::filesystem::path& path);
  // The install candidate for the text: the installed script it matches lends
  // its identity and switch; a script new to the list arrives switched on.
  static std::expected<UserScriptRecord, UserScriptFileError> candidate(std::string_view text,
                                                                        const std::vector<UserScriptRecord>& installed);
};
