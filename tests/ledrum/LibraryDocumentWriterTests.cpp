/*
 * Holds two ways of producing the library's JSON text against each other: the direct writer, and
 * the document builder followed by key sorting and serializing. One state packed with awkward
 * strings, times, integers and map keys goes through both, and the results must match byte for
 * byte. An empty state is compared too, and a time that is not a number must make both fail.
 */
#include <gtest/gtest.h>

#include <limits>

#include "LedrumTestValues.h"
#include "ledrum/LibraryDocumentWriter.h"
#include "ledrum/StoreFile.h"

using namespace ledrum;
using namespace ledrumtest;

namespace {

// The reference text. Unwrapping with value() means the state must be one the builder accepts, so
// the failing case below does not go through here.
std::string builtText(const BrowserLibraryState& state) {
  return foundation::jsonText(foundation::withSortedKeys(detail::libraryDocument(state).value()));
}

} // namespace

TEST(LibraryDocumentWriter, WritesTheSameBytesAsTheDocumentBuilder) {
  BrowserLibraryState state;
  // The last title holds a byte that cannot occur in UTF-8, a lead byte without its continuation,
  // and a three-byte sequence cut after two. Both paths must treat such bytes alike.
  const std::vector<std::string> titles = {
      "plain", "",
      "quote \" backslash \\ slash /",
      "controls \b\f\n\r\t \x01 \x1f \x7f",
      "non-ASCII: caf\xc3\xa9 \xe2\x80\xa8 \xf0\x9f\x98\x80",
      "broken UTF-8: \xff \xc3 \xe2\x82 end",
  };
  const std::vector<double> dates = {0.0, -0.0, 1.5, 1700000000.125, -1e-7, 1e22, 123456789012345678.0, 5e-324,
                                     std::numeric_limits<double>::max()};
  ostrel::BrowserBookmarkFolder top(foundation::UUID(), "Top", std::nullopt, std::numeric_limits<std::int64_t>::min(),
                                    foundation::Date(dates[2]), foundation::Date(dates[3]));
  state.bookmarkFolders.push_back(top);
  for (std::size_t i = 0; i < titles.size(); ++i) {
    // Six titles meet nine dates: this index runs over 0 to 5 and the shifted one below over 3 to
    // 8, so the folders between them use the whole list.
    const auto date = foundation::Date(dates[i % dates.size()]);
    state.bookmarkFolders.emplace_back(foundation::UUID(), titles[i], top.id, static_cast<std::int64_t>(i) - 2, date,
                                       foundation::Date(dates[(i + 3) % dates.size()]));
    state.bookmarks.emplace_back(foundation::UUID(), titles[i], url("https://example.org/p?q=%22&x=" + std::to_string(i)),
                                 titles[(i + 1) % titles.size()], i % 2 ? std::optional(top.id) : std::nullopt,
                                 std::numeric_limits<std::int64_t>::max() - static_cast<std::int64_t>(i), date, date);
  }
  // Number order and text order differ for these keys. The third map runs -20, -1, 0, 9, 10, 100
  // as numbers but -1, -20, 0, 10, 100, 9 as text, so the direct writer has to arrive at the same
  // order as withSortedKeys.
  const std::vector<std::map<std::int64_t, std::int64_t>> days = {
      {},
      {{19800, 3}, {19801, 1}},
      {{9, 1}, {10, 2}, {100, 3}, {-1, 1}, {-20, 2}, {0, 0}},
      {{99999, 1}, {100000, 2}, {std::numeric_limits<std::int64_t>::max(), -4}},
  };
  for (std::size_t i = 0; i < dates.size(); ++i)
    state.history.emplace_back(foundation::UUID(), titles[i % titles.size()], url("https://example.org/" + std::to_string(i)),
                               static_cast<std::int64_t>(i) * 1000, foundation::Date(dates[i]), days[i % days.size()]);

  EXPECT_EQ(detail::libraryDocumentText(state).value(), builtText(state));
  EXPECT_EQ(detail::libraryDocumentText(BrowserLibraryState{}).value(), builtText(BrowserLibraryState{}));

  // A date that is no finite number fails like the document builder does.
  state.history[0].lastVisitedAt = foundation::Date(std::numeric_limits<double>::quiet_NaN());
  EXPECT_FALSE(detail::libraryDocumentText(state));
  EXPECT_FALSE(detail::libraryDocument(state));
}
