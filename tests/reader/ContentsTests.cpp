// GCC 12 reports false bounds errors for inlined std::string concatenation.
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#include "reader/chapters/ReaderChapterDetector.h"
#include "reader/chapters/ReaderContentsChapterDetector.h"

#include "ReaderTestBooks.h"

#include <gtest/gtest.h>

namespace {

using reader::ReaderChapterDetector;
using reader::ReaderContentsChapterDetector;
using readertest::BookBuilder;
using readertest::chineseNumber;

// Candidates and headings are separate types, so each needs its own overload to compare titles.
std::vector<std::string> titles(const std::vector<ReaderChapterDetector::Candidate>& list) {
  std::vector<std::string> out;
  for (const auto& c : list) out.push_back(c.title);
  return out;
}

std::vector<std::string> titles(const std::vector<ReaderChapterDetector::Heading>& list) {
  std::vector<std::string> out;
  for (const auto& h : list) out.push_back(h.title);
  return out;
}

std::string chapterLine(int n) { return "第" + chineseNumber(n) + "章"; }

// A listing of thirty chapters, 20 units apart, then the text with the same
// headings 5,000 units apart.
BookBuilder listedBook(std::string_view before, bool volumeInListing, bool volumeInText) {
  // at tracks the planned offset of the next line. With nothing before the listing and no volume,
  // entries stand at 0, 20 and so on to 580, the text's chapter 1 at 600 + 5000 = 5600, and the
  // last chapter at 150600.
  BookBuilder book;
  // The leading line gets 200 units of its own, so the listing starts at 200 instead of 0.
  if (!before.empty()) book.line(before).padTo(200);
  std::int64_t at = book.length();
  if (volumeInListing) {
    book.line("第一卷");
    at += 20;
    book.padTo(at);
  }
  for (int n = 1; n <= 30; ++n) {
    book.line(chapterLine(n));
    at += 20;
    book.padTo(at);
  }
  at += 5000;
  if (volumeInText) {
    // The volume line goes 100 units before chapter 1, far from the listing and directly ahead of
    // the chapters it heads.
    book.padTo(at - 100).line("第一卷");
  }
  for (int n = 1; n <= 30; ++n) {
    book.padTo(at).line(chapterLine(n));
    at += 5000;
  }
  book.padTo(at);
  return book;
}

std::vector<std::string> textChapters() {
  std::vector<std::string> out;
  for (int n = 1; n <= 30; ++n) out.push_back(chapterLine(n));
  return out;
}

TEST(ContentsListingRemoval, FewerThanTenCandidatesStayUnchanged) {
  BookBuilder book;
  // Five listed and four repeated chapters make nine candidates, one short of the ten needed. The
  // list comes back unchanged although chapters 1 to 4 clearly repeat.
  for (int n = 1; n <= 5; ++n) book.line(chapterLine(n));
  for (int n = 1; n <= 4; ++n) book.padTo(n * 3000).line(chapterLine(n));
  const auto list = ReaderChapterDetector::candidates(book.text());
  ASSERT_EQ(list.size(), 9u);
  EXPECT_EQ(ReaderChapterDetector::removeContentsListing(list), list);
}

TEST(ContentsListingRemoval, ChapterOneSeenAgainCutsTheListing) {
  // Both runs have the same titles, so the second 第一章 marks where the text begins. The 前言 ahead of
  // the listing survives the cut, while the English Preface in the same place below does not.
  auto list = ReaderChapterDetector::candidates(listedBook("前言", false, false).text());
  auto expected = textChapters();
  expected.insert(expected.begin(), "前言");
  EXPECT_EQ(titles(ReaderChapterDetector::removeContentsListing(list)), expected);

  list = ReaderChapterDetector::candidates(listedBook("Preface", false, false).text());
  EXPECT_EQ(titles(ReaderChapterDetector::removeContentsListing(list)), textChapters());
}

TEST(ContentsListingRemoval, VolumeHeadingBeforeTheFirstChapterStays) {
  const auto withVolume = ReaderChapterDetector::candidates(listedBook("", true, true).text());
  auto expected = textChapters();
  expected.insert(expected.begin(), "第一卷");
  const auto kept = ReaderChapterDetector::removeContentsListing(withVolume);
  EXPECT_EQ(titles(kept), expected);
  // The listing holds the same volume title at offset 0, so titles alone could not tell which copy
  // was kept. The text's copy stands at 5620 - 100 = 5520.
  EXPECT_GT(kept.front().utf16Offset, 1000);

  // Without the volume in the listing the text's chapters count under the
  // volume, strategy 1 finds nothing, and the cut at the repeated titles drops
  // the volume heading.
  const auto listingWithoutVolume = ReaderChapterDetector::candidates(listedBook("", false, true).text());
  EXPECT_EQ(titles(ReaderChapterDetector::removeContentsListing(listingWithoutVolume)), textChapters());
}

TEST(ContentsListingRemoval, RunOfOneTwoThreeAfterAListingOfAnotherSeries) {
  // A numbered list "1. Title" … "12. Title" 30 units apart, then the text's
  // chapters of another series.
  BookBuilder book;
  for (int n = 1; n <= 12; ++n) book.padTo((n - 1) * 30).line(std::to_string(n) + ". The Title");
  // The listing ends at 330 and these chapters begin at 7000. The two series share their numbers
  // but not their titles, so repeated titles cannot reveal the listing.
  for (int n = 1; n <= 12; ++n) book.padTo(2000 + n * 5000).line(chapterLine(n));
  book.padTo(70000);
  const auto list = ReaderChapterDetector::candidates(book.text());
  ASSERT_EQ(list.size(), 24u);
  const auto kept = ReaderChapterDetector::removeContentsListing(list);
  auto expected = textChapters();
  // The helper returns thirty titles and this book has twelve.
  expected.resize(12);
  EXPECT_EQ(titles(kept), expected);
}

TEST(ContentsListingRemoval, ChapterOneRightAfterTheListingIsNoCut) {
  // The text's first chapter follows the last entry by 25 units.
  BookBuilder book;
  std::int64_t at = 0;
  for (int n = 1; n <= 12; ++n) {
    book.padTo(at).line(chapterLine(n));
    at += 20;
  }
  // The last entry starts at 220 and at is 240 here, so adding 5 puts the text's first chapter at
  // 245, 25 units after that entry.
  at += 5;
  for (int n = 1; n <= 12; ++n) {
    // The added number makes the title 第一章 1 differ from the listed 第一章, which leaves the
    // repeated-title strategy without a match.
    book.padTo(at).line("第" + chineseNumber(n) + "章 " + std::to_string(n));
    at += 5000;
  }
  const auto list = ReaderChapterDetector::candidates(book.text());
  const auto kept = ReaderChapterDetector::removeContentsListing(list);
  // Strategy 1 refuses the close chapter 1; the repeated-title strategy sees
  // different titles; nothing is cut.
  EXPECT_EQ(kept.size(), list.size());
}

TEST(ContentsListingRemoval, VolumeListingInASparseOpening) {
  // No five candidates within 4,096 units among the first 44.
  BookBuilder book;
  // The same volume title stands at 0 and 5000, with no chapter between them. The first is the
  // listing's and the second heads the text.
  book.line("第一卷").padTo(5000).line("第一卷");
  book.padTo(5200).line("第一章").padTo(10000).line("第二章").padTo(15000).line("第三章");
  for (int n = 4; n <= 12; ++n) book.padTo(n * 5000 + 5000).line(chapterLine(n));
  book.padTo(80000);
  const auto list = ReaderChapterDetector::candidates(book.text());
  const auto kept = ReaderChapterDetector::removeContentsListing(list);
  // Exactly one candidate goes, the volume line at 0. The offset check below confirms that the
  // later copy is the one kept.
  ASSERT_EQ(kept.size(), list.size() - 1);
  EXPECT_EQ(kept.front().utf16Offset, 5000);
}

// Builds a text with a contents title at titleAt, the entries one to a line, three blank lines,
// and then the entries again as headings 3000 units apart. length sets the final size, and with it
// whether titleAt falls in the outer quarters of the text.
std::string contentsBook(std::int64_t titleAt, const std::vector<std::string>& entries, std::int64_t length) {
  BookBuilder book;
  book.padTo(titleAt).line("Contents");
  for (const auto& e : entries) book.line(e);
  book.line("").line("").line("");
  // The distance is taken from the end of the listing, so the headings keep clear of it however
  // many entries there are.
  std::int64_t at = book.length() + 3000;
  for (const auto& e : entries) {
    book.padTo(at).line(e);
    at += 3000;
  }
  book.padTo(length);
  return book.text();
}

TEST(ContentsChapterDetector, FindsListedTitlesAgainInTheText) {
  // NOTES is listed and appears again in the text like the others, yet it is absent from the
  // expected result.
  const std::vector<std::string> entries{"THE GARDEN", "THE RIVER", "THE HILL", "NOTES"};
  // In a text of 40000 units the middle half runs from 10000 to 30000. A title at 100 lies outside
  // it, the one at 12000 below lies inside.
  const auto found = ReaderContentsChapterDetector::headings(contentsBook(100, entries, 40000));
  EXPECT_EQ(titles(found), (std::vector<std::string>{"THE GARDEN", "THE RIVER", "THE HILL"}));
  // A contents title in the middle half is not looked at.
  EXPECT_TRUE(ReaderContentsChapterDetector::headings(contentsBook(12000, entries, 40000)).empty());
  // Two distinct entries are not a block.
  EXPECT_TRUE(ReaderContentsChapterDetector::headings(contentsBook(100, {"THE GARDEN", "THE RIVER", "THE GARDEN"}, 40000)).empty());
  EXPECT_TRUE(ReaderContentsChapterDetector::headings("").empty());
  // A contents title with nothing after it has no entries to look for, so the result is empty.
  EXPECT_TRUE(ReaderContentsChapterDetector::headings("Contents").empty());
}

TEST(ContentsChapterDetector, MatchKeysFoldCaseDiacriticsAndPunctuation) {
  EXPECT_EQ(ReaderContentsChapterDetector::matchKey("CHAPTER ONE"), "chapter one");
  // Runs of spaces inside the title shrink to one, and outer spaces and punctuation go, so this
  // gives the same key as the line above.
  EXPECT_EQ(ReaderContentsChapterDetector::matchKey(" Chapter   One. "), "chapter one");
  EXPECT_EQ(ReaderContentsChapterDetector::matchKey("Índice"), "indice");
  EXPECT_EQ(ReaderContentsChapterDetector::matchKey("(Contents):"), "contents");
  // A long row of leader dots is stripped like a single one.
  EXPECT_EQ(ReaderContentsChapterDetector::matchKey("CONTENTS" + std::string(120, '.')), "contents");

  BookBuilder book;
  book.line("Contents").line("CHAPTER ONE").line("Chapter Two.").line("chapter three");
  // The spellings differ from the listing in case and punctuation, so they match only through
  // their keys.
  book.padTo(20000).line("Chapter One:").padTo(30000).line("Chapter Two").padTo(40000).line("Chapter Three");
  book.padTo(60000);
  const auto found = ReaderContentsChapterDetector::headings(book.text());
  // Titles and offsets come from the heading in the text, not from the listing: "Chapter One:"
  // keeps its colon and starts at 20000.
  EXPECT_EQ(titles(found), (std::vector<std::string>{"Chapter One:", "Chapter Two", "Chapter Three"}));
  EXPECT_EQ(found[0].start, 20000);
}

TEST(ContentsChapterDetector, EntryTest) {
  // The second argument says whether a trailing number in digits may be taken as a page number.
  // With false the line is refused, with true the number is removed from the title. A trailing
  // Roman numeral such as xii is removed even with false.
  EXPECT_FALSE(ReaderContentsChapterDetector::entryTitle("The Garden 12", false));
  EXPECT_EQ(ReaderContentsChapterDetector::entryTitle("The Garden 12", true), "The Garden");
  EXPECT_EQ(ReaderContentsChapterDetector::entryTitle("Chapter the first xii", false), "Chapter the first");
  EXPECT_EQ(ReaderContentsChapterDetector::entryTitle("第一章 风起云涌", false), "第一章 风起云涌");
  EXPECT_FALSE(ReaderContentsChapterDetector::entryTitle("AB", false));
  // The minimum length applies to what is left once the page number is gone, so a longer line does
  // not help AB.
  EXPECT_FALSE(ReaderContentsChapterDetector::entryTitle("AB 12", true));
  EXPECT_FALSE(ReaderContentsChapterDetector::entryTitle(std::string(81, 'A') + " 7", true));
  // The limit of 80 is also measured without the page number. This line has 82 characters and
  // passes, while 81 letters before the number are too many.
  EXPECT_TRUE(ReaderContentsChapterDetector::entryTitle(std::string(80, 'A') + " 7", true));
  // Digits alone do not make a title, even when they are long enough.
  EXPECT_FALSE(ReaderContentsChapterDetector::entryTitle("123 456", false));
}

TEST(ContentsChapterDetector, TrailingBlockListsPageNumbers) {
  BookBuilder book;
  book.padTo(1000).line("The Garden").padTo(9000).line("The River").padTo(17000).line("The Hill").padTo(30000);
  // Here the listing follows the text it describes. Three blank lines after the contents title do
  // not stop the search for entries, and the page numbers are removed before the titles are
  // matched.
  book.line("Contents").line("").line("").line("").line("The Garden 1").line("The River 9").line("The Hill 17");
  const auto found = ReaderContentsChapterDetector::headings(book.text());
  EXPECT_EQ(titles(found), (std::vector<std::string>{"The Garden", "The River", "The Hill"}));
}

TEST(ContentsChapterDetector, BlockReachFollowsTheTextLength) {
  // Both values fit the larger of 16384 and an eighth of the length: 100000 / 8 is only 12500,
  // while 200000 / 8 is 25000.
  for (const auto& [length, reach] : {std::pair<std::int64_t, std::int64_t>{100000, 16384}, {200000, 25000}}) {
    BookBuilder book;
    book.line("Contents").line("THE GARDEN").line("THE RIVER");
    book.padTo(reach - 10, 1000).line("THE HILL");  // inside the reach
    book.padTo(reach + 10, 1000).line("THE VALLEY"); // beyond it
    // The four titles return halfway through the text, well beyond the reach. THE VALLEY stands
    // here too, so its absence from the result comes only from its place in the listing.
    book.padTo(length / 2).line("THE GARDEN").line("THE RIVER").line("THE HILL").line("THE VALLEY");
    book.padTo(length);
    EXPECT_EQ(titles(ReaderContentsChapterDetector::headings(book.text())),
              (std::vector<std::string>{"THE GARDEN", "THE RIVER", "THE HILL"}))
        << length;
  }
}

} // namespace
