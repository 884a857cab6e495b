#pragma once
// The custom rules in a text file of their own beside the user defaults
// ("AdBlockCustomRules.txt"). A person's rules can run to a megabyte: kept
// apart, they are not rewritten with every other setting, and a Save of them
// writes nothing else. Writes run on a worker thread, one at a time and in
// order, the newest text waiting for a file replacing an older one; a read
// sees the newest text written or waiting. Any thread.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "runtime/FileStorage.h"

namespace runtime {
class UserDefaults;
}

struct AdBlockCustomRulesFile {
  static constexpr const char* fileName = "AdBlockCustomRules.txt";
  // Larger than anything the editor is meant for; a bigger file is not read.
  static constexpr std::uintmax_t maximumBytes = 64'000'000;

  // The file that goes with these user defaults.
  static std::filesystem::path beside(const runtime::UserDefaults& defaults);

  // The text a write would replace, read through a link as the write goes:
  // notFound when there is no file (the rules were never kept apart), another
  // error when one is there that cannot be read, which nothing may write over.
  static std::expected<std::string, runtime::FileError> read(const std::filesystem::path& file);
  static void write(const std::filesystem::path& file, std::string text);
  // Waits until every write asked for so far is on disk.
  static void flush();
  // Waits like flush(), then says why a text is still not on disk, if one is
  // (the system refused its write).
  static std::optional<runtime::FileError> refusedAfterFlush();
};
