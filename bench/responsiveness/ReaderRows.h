#pragma once
// The reader's rows of the responsiveness table: importing a 32 MiB text
// book, the catalog, read-aloud stage and playlist of a 5,000-chapter book,
// and appending a chapter to a 59 MiB EPUB.
#include <filesystem>
#include <optional>
#include <vector>

#include "ResponsivenessStage.h"

namespace responsiveness {

// Files the rows make go into `folder`.
std::vector<Action> readerActions(const std::filesystem::path& folder);

// A first opening is timed in a process of its own: the program runs itself
// with this flag and the row's name, and the child prints the row's figures.
inline constexpr std::string_view freshRowFlag = "--fresh-row";
// Runs the row a child was started for; none when this is no such child.
std::optional<int> runFreshRow(int argc, char** argv, const std::filesystem::path& folder);

} // namespace responsiveness
