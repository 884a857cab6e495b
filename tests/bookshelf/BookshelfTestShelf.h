#pragma once
// A shelf written straight to disk for tests and benchmarks: text books with
// the given titles in shelf order, their files and the index, in the folder a
// store is then opened on.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/UUID.h"
#include "reader/library/ReaderLibraryStore.h"

namespace bookshelftest {

inline void writeShelf(const std::filesystem::path& folder, const std::vector<std::string>& titles) {
  namespace fs = std::filesystem;
  fs::create_directories(folder / ReaderLibraryFiles::filesFolderName);
  nlohmann::ordered_json books = nlohmann::ordered_json::array();
  for (std::size_t index = 0; index < titles.size(); ++index) {
    const auto id = foundation::UUID::random().uuidString();
    const std::string stored = id + ".txt";
    std::ofstream(folder / ReaderLibraryFiles::filesFolderName / stored) << "Chapter 1\nBook " << index << "\n";
    books.push_back({{"id", id}, {"title", titles[index]}, {"storedFileName", stored}, {"format", "text"},
                     {"addedAt", 1'700'000'000'000 + static_cast<std::int64_t>(index)}});
  }
  std::ofstream(folder / ReaderLibraryFiles::indexFileName)
      << nlohmann::ordered_json{{"books", books}, {"version", 1}}.dump();
}

inline std::vector<std::string> numberedTitles(std::size_t count) {
  std::vector<std::string> titles;
  for (std::size_t index = 0; index < count; ++index) titles.push_back("Book " + std::to_string(index));
  return titles;
}

} // namespace bookshelftest
