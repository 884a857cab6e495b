// Bookmarks of the book: their previews, opening one, the stored list.
#include "reader/textreader/TextReaderBookmarks.h"

#include <algorithm>

#include "foundation/Date.h"
#include "foundation/Utf16.h"
#include "reader/text/Unicode.h"

namespace reader {

namespace {

// Line feed, vertical tab, form feed, carriage return, U+0085, U+2028, U+2029.
bool isLineBreak(char32_t c) {
  return c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The text's lines, trimmed, without empty ones.
std::vector<std::string> trimmedLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  auto take = [&](std::size_t end) {
    // start marks the first byte of the open line and end is exclusive, so the break itself stays
    // out of the line. A line of nothing but whitespace is empty after trimming and is dropped.
    const auto line = text::trimWhitespace(text.substr(start, end - start));
    if (!line.empty()) lines.emplace_back(line);
  };
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    // nextCodePoint moves i past the whole code point, while at keeps its first byte. A break such
    // as U+2028, three bytes in UTF-8, is therefore skipped entirely. A CR LF pair ends two lines,
    // the second of them empty and dropped.
    if (isLineBreak(text::nextCodePoint(text, i))) {
      take(at);
      start = i;
    }
  }
  // The last line has no break after it, so it is taken here.
  take(text.size());
  return lines;
}

} // namespace

TextReaderBookmarks::TextReaderBookmarks(Parts parts)
    : loading(parts.loading), pagination(parts.pagination), overlays(parts.overlays), store(parts.defaults) {}

std::int64_t TextReaderBookmarks::bookmarkPreviewOffset(const ReaderBookmark& bookmark, std::string_view chunkText) {
  const auto lines = trimmedLines(bookmark.preview);
  if (lines.empty()) return 0;
  const auto found = chunkText.find(lines.front());
  if (found == std::string_view::npos) return 0;
  // find counts bytes, but stored offsets count UTF-16 units. With the text "é\nabc" and the line
  // "abc", the match is at byte 3 and the result is 2.
  return static_cast<std::int64_t>(foundation::byteToUtf16Offset(chunkText, found));
}

const std::vector<ReaderBookmark>& TextReaderBookmarks::bookmarks() {
  // The list is read on first use. The other methods call this before they touch bookmarkList.
  if (!bookmarksLoaded) {
    bookmarksLoaded = true;
    bookmarkList = ReaderBookmark::load(loading.bookmarkKey(), store);
  }
  return bookmarkList;
}

void TextReaderBookmarks::setCatalogTab(ReaderCatalogTab tab) {
  if (tab == shownCatalogTab) return;
  shownCatalogTab = tab;
  bookmarksChanged.emit();
}

void TextReaderBookmarks::addBookmark() {
  const auto& shownDocument = loading.document();
  const auto chunkIndex = pagination.currentChunkIndex();
  if (!shownDocument || chunkIndex < 0 || chunkIndex >= loading.chunkCount()) return;
  const auto pageIndex = pagination.currentPageIndex();
  const auto& pagesNow = pagination.currentPages();
  const bool onPage = pageIndex >= 0 && pageIndex < static_cast<std::int64_t>(pagesNow.size());
  // The chunk's text is fetched only when the page index lies outside the current pages; otherwise
  // the page's own text is the source.
  const auto chunkText = onPage ? nullptr : loading.scriptConvertedText(chunkIndex);
  const std::string_view source =
      onPage ? std::string_view(pagesNow[static_cast<std::size_t>(pageIndex)].text) : std::string_view(*chunkText);
  auto lines = trimmedLines(source);

  std::string title = shownDocument->title;
  // Searching from the back finds the last listed chapter that starts at or before this chunk.
  // With chapters at chunks 0, 4 and 9 and chunk 6 shown, 9 is skipped and 4 gives the title. The
  // book's title stays when no chapter qualifies.
  for (auto chapter = shownDocument->chapters.rbegin(); chapter != shownDocument->chapters.rend(); ++chapter) {
    if (chapter->chunkIndex > chunkIndex) continue;
    title = chapter->title;
    break;
  }
  // A page that opens with the chapter heading would otherwise repeat the title in its preview.
  if (!lines.empty() && lines.front() == title) lines.erase(lines.begin());

  std::string preview;
  for (std::size_t i = 0; i < lines.size() && i < 3; ++i) {
    if (i > 0) preview += '\n';
    preview += lines[i];
  }
  // The cut falls between graphemes, so neither a UTF-8 sequence nor a combined character is
  // split. The line feeds added above count towards the limit.
  preview.resize(text::advanceGraphemes(preview, 0, ReaderBookmark::previewCharacterLimit));

  ReaderBookmark bookmark;
  bookmark.id = foundation::UUID::random();
  bookmark.chunkIndex = chunkIndex;
  bookmark.characterOffset =
      onPage ? pagesNow[static_cast<std::size_t>(pageIndex)].range.location : pagination.currentCharacterOffset();
  bookmark.pageIndex = pageIndex;
  bookmark.title = std::move(title);
  bookmark.preview = std::move(preview);
  bookmark.createdAt = foundation::Date::now();

  // Loads the stored list if nothing has asked for it yet. Without this the save below would
  // replace the stored bookmarks with the new one alone.
  bookmarks();
  bookmarkList.insert(bookmarkList.begin(), std::move(bookmark));
  ReaderBookmark::save(bookmarkList, loading.bookmarkKey(), store);
  // The tab is set directly rather than through setCatalogTab, so one signal covers both the list
  // and the tab.
  shownCatalogTab = ReaderCatalogTab::bookmarks;
  bookmarksChanged.emit();
  overlays.setPanel(TalvoReaderPanel::catalog);
}

void TextReaderBookmarks::openBookmark(const ReaderBookmark& bookmark) {
  const auto& shownDocument = loading.document();
  if (!shownDocument || shownDocument->chunks.empty()) return;
  // An empty book has already been turned away, because clamp needs an upper bound that is not
  // below 0. An index past the end opens the last chunk.
  const auto target = std::clamp<std::int64_t>(bookmark.chunkIndex, 0, loading.chunkCount() - 1);
  const auto text = loading.scriptConvertedText(target);
  std::int64_t offset = 0;
  std::optional<std::int64_t> page;
  // The exact offset wins, then the page number, and the preview text is searched only when the
  // bookmark has neither.
  if (bookmark.characterOffset) {
    offset = std::clamp<std::int64_t>(*bookmark.characterOffset, 0,
                                      static_cast<std::int64_t>(foundation::utf16Length(*text)));
  } else if (bookmark.pageIndex) {
    page = std::max<std::int64_t>(*bookmark.pageIndex, 0);
  } else {
    offset = bookmarkPreviewOffset(bookmark, *text);
  }
  pagination.showPosition(target, offset, page);
}

void TextReaderBookmarks::deleteBookmark(const foundation::UUID& id) {
  bookmarks();
  std::erase_if(bookmarkList, [&](const ReaderBookmark& bookmark) { return bookmark.id == id; });
  ReaderBookmark::save(bookmarkList, loading.bookmarkKey(), store);
  bookmarksChanged.emit();
}

void TextReaderBookmarks::reloadBookmarks() {
  auto stored = ReaderBookmark::load(loading.bookmarkKey(), store);
  // A save made here leaves the stored list equal to the one in memory, so reading it back emits
  // nothing. The first read does emit, whatever it finds.
  if (bookmarksLoaded && stored == bookmarkList) return;
  bookmarksLoaded = true;
  bookmarkList = std::move(stored);
  bookmarksChanged.emit();
}

} // namespace reader
