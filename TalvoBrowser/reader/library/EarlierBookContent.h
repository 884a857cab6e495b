#pragma once
// A stored book whose content is being replaced keeps its earlier content
// under a second name beside it until the index records the new content. If
// that never happens (the update failed, its store went first, or the program
// stopped), the earlier content goes back under the book's name: the index
// and the file agree again, and no second copy is left on the disk.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

class EarlierBookContent {
public:
  // Any thread. A second name (a link, else a copy) for `book`'s content; nullopt when neither can be made.
  static std::optional<EarlierBookContent> keep(const std::filesystem::path& book, std::string_view stagingPrefix);
  EarlierBookContent(EarlierBookContent&& other) noexcept
      : book(std::move(other.book)), earlier(std::exchange(other.earlier, {})) {}
  EarlierBookContent& operator=(EarlierBookContent&&) = delete;
  ~EarlierBookContent();

  // The index records the new content: the earlier one is the caller's to remove.
  [[nodiscard]] std::filesystem::path release() { return std::exchange(earlier, {}); }

  // Main thread, once per folder in a run, before any update there: what a
  // run stopped mid-update left in `files`, put right on a worker. The index
  // names each book's current fingerprint by its stored file name.
  static void recoverLeftovers(const std::filesystem::path& files, std::string_view stagingPrefix,
                               std::map<std::string, std::optional<std::string>> fingerprints);

private:
  EarlierBookContent(std::filesystem::path book, std::filesystem::path earlier)
      : book(std::move(book)), earlier(std::move(earlier)) {}

  std::filesystem::path book;
  std::filesystem::path earlier;
};
