#include "reader/library/EarlierBookContent.h"

#include <mutex>
#include <set>
#include <vector>

#include "foundation/UUID.h"
#include "reader/library/ReaderLibraryStore.h"
#include "runtime/BackgroundWork.h"

namespace fs = std::filesystem;

namespace {

// "<prefix><random>-earlier-<the book's stored name>": the book is found again from the name alone.
constexpr std::string_view earlierMark = "-earlier-";

} // namespace

std::optional<EarlierBookContent> EarlierBookContent::keep(const fs::path& book, std::string_view stagingPrefix) {
  const fs::path earlier = book.parent_path() / (std::string(stagingPrefix) + foundation::UUID::random().uuidString() +
                                                 std::string(earlierMark) + book.filename().string());
  std::error_code error;
  fs::create_hard_link(book, earlier, error);
  if (error) fs::copy_file(book, earlier, error);
  if (error) {
    fs::remove(earlier, error);
    return std::nullopt;
  }
  return EarlierBookContent(book, earlier);
}

EarlierBookContent::~EarlierBookContent() {
  if (earlier.empty()) return;
  std::error_code ignored;
  fs::rename(earlier, book, ignored);
}

void EarlierBookContent::recoverLeftovers(const fs::path& files, std::string_view stagingPrefix,
                                          std::map<std::string, std::optional<std::string>> fingerprints) {
  static std::mutex guard;
  static std::set<fs::path> recovered;
  {
    std::scoped_lock lock(guard);
    if (!recovered.insert(files).second) return;
  }
  // Listed now, so that an update this run starts later is never taken for a leftover.
  std::vector<fs::path> leftovers;
  std::error_code error;
  for (fs::directory_iterator it(files, error), end; !error && it != end; it.increment(error))
    if (it->path().filename().string().starts_with(stagingPrefix)) leftovers.push_back(it->path());
  if (leftovers.empty()) return;
  runtime::runInBackground(
      [leftovers = std::move(leftovers), fingerprints = std::move(fingerprints)] {
        for (const auto& leftover : leftovers) {
          std::error_code ignored;
          const std::string name = leftover.filename().string();
          const auto mark = name.find(earlierMark);
          const auto known = mark == std::string::npos ? fingerprints.end()
                                                       : fingerprints.find(name.substr(mark + earlierMark.size()));
          if (known == fingerprints.end()) {
            // A new content that never replaced its book, or a second name nothing can be matched with.
            fs::remove(leftover, ignored);
            continue;
          }
          const fs::path book = leftover.parent_path() / known->first;
          // The index already records what the book holds: the earlier content was only not removed yet.
          std::optional<std::string> holds;
          if (fs::exists(book, ignored))
            if (auto fingerprint = ReaderLibraryFiles::contentFingerprint(book)) holds = std::move(*fingerprint);
          if (holds && holds == known->second)
            fs::remove(leftover, ignored);
          else
            fs::rename(leftover, book, ignored);
        }
      },
      [] {});
}
