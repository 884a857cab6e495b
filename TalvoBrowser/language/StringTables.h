#pragma once
// The string tables compiled into the program: every resources/strings/<tag>/*.json
// merged into one key → text map per language tag. Tables are immutable, so
// each is parsed once and shared; safe from any thread.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stringtables {

using Table = std::map<std::string, std::string, std::less<>>;

// The merged table of one language (empty when the language has none).
const Table& table(std::string_view tag);

// Languages that have at least one table file.
std::vector<std::string> languages();

// One embedded table file and what it holds, for checks across files.
struct TableFile {
  std::string tag;
  std::string area; // file name without ".json"
  std::optional<Table> entries; // nullopt when the file is not a flat object of strings
};
std::vector<TableFile> files();

} // namespace stringtables
