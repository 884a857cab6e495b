#pragma once
// The values that carry an EPUB capture through the window: the page to
// capture, the same aimed at a library book, one recent book of the sheet,
// and the list of books hidden from the sheet.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/URL.h"
#include "foundation/UUID.h"
#include "reader/library/ReaderBook.h"

namespace nembra {
class WebPageModel;
}

struct TalvoEPUBExportRequest {
  foundation::UUID id;
  std::string pageTitle; // when the request was made; may be empty
  std::optional<foundation::URL> pageURL;
  foundation::UUID tabID;                     // whose page is captured
  const nembra::WebPageModel* page = nullptr; // compared only, never followed: the tab's page is looked up again

  bool operator==(const TalvoEPUBExportRequest&) const = default;
};

struct TalvoEPUBAppendRequest {
  foundation::UUID id;
  TalvoEPUBExportRequest exportRequest;
  ReaderBook book;
  bool operator==(const TalvoEPUBAppendRequest&) const = default;
};

struct TalvoEPUBRecentItem {
  ReaderBook book;
  std::string size; // "1.2 MB", or "—" when the file is missing
  const foundation::UUID& id() const { return book.id; }
  bool operator==(const TalvoEPUBRecentItem&) const = default;
};

// The user-defaults text of ids hidden from the sheet's recent list.
struct EPUBHiddenRecentList {
  static constexpr std::string_view defaultsKey = "talvo.epub.hidden-recent-ids.v1";
  // Split at ","; empty pieces and pieces that are not UUIDs are skipped.
  static std::set<foundation::UUID> parse(std::string_view text);
  // Canonical UUID texts in ascending order, joined by ",".
  static std::string format(const std::set<foundation::UUID>& ids);
};

// Where the person saved each book made here, so a chapter added later reaches
// that file too: a JSON object of book ids and paths in the user defaults.
struct EPUBSavedCopies {
  static constexpr std::string_view defaultsKey = "talvo.epub.saved-copies.v1";
  using Paths = std::map<foundation::UUID, std::filesystem::path>;
  // Entries whose id is not a UUID or whose path is not an absolute one are skipped; other text gives none.
  static Paths parse(std::string_view text);
  static std::string format(const Paths& paths);
};

// The size shown for a recent book, in the app language; "—" for none.
std::string epubRecentSizeText(std::optional<std::uintmax_t> bytes, std::string_view languageTag);

// The recent EPUB books in library order, without the hidden ones.
std::vector<TalvoEPUBRecentItem>
epubRecentItems(const std::vector<ReaderBook>& books, const std::set<foundation::UUID>& hidden,
                const std::function<std::optional<std::uintmax_t>(const ReaderBook&)>& fileSize,
                std::string_view languageTag);

// The height of the sheet's list: the action row and one row per book, 56
// each, at most 430, and never more than the window leaves below the header.
int epubOperationListHeight(std::size_t itemCount, int windowHeight);
