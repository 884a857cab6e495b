// Chapter titles as the book's own table of contents names them (EPUB 3
// navigation document, EPUB 2 NCX), pages that all carry the book's title,
// pages drawn in SVG, books of thousands of files, and hostile navigation.
#include <gtest/gtest.h>

#include "EPUBBookFiles.h"
#include "reader/formats/epub/EPUBDocumentLoader.h"
#include "reader/formats/epub/EPUBNavigation.h"

using namespace reader;
using namespace epubbook;

namespace {

// The landmarks list comes first and links c1.xhtml under another label, so code that took the
// first nav it met would return the wrong titles. The items go in unescaped: callers pass finished
// li markup.
std::string navigationDocument(const std::string& items) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
         "xmlns:epub=\"http://www.idpf.org/2007/ops\"><head><title>Contents</title></head><body>"
         "<nav epub:type=\"landmarks\"><ol><li><a href=\"c1.xhtml\">Landmark, not contents</a></li></ol></nav>"
         "<nav epub:type=\"toc\"><h1>Contents</h1><ol>" +
         items + "</ol></nav></body></html>";
}

// The docTitle also holds a text element, but it stands outside navMap and must not turn up as a
// chapter label.
std::string ncxDocument(const std::string& points) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" "
         "version=\"2005-1\"><head/><docTitle><text>The Book</text></docTitle><navMap>" +
         points + "</navMap></ncx>";
}

// Inner points are placed after the content element and before the closing tag, so they become
// children of this point. That is how the tests build nested tables of contents.
std::string navPoint(const std::string& label, const std::string& source, const std::string& inner = "") {
  return "<navPoint id=\"p\"><navLabel><text>" + label + "</text></navLabel><content src=\"" + source + "\"/>" + inner +
         "</navPoint>";
}

std::vector<std::string> titles(const ReaderDocument& document) {
  std::vector<std::string> out;
  for (const auto& chapter : document.chapters) out.push_back(chapter.title);
  return out;
}

// GoogleTest builds a new fixture for each test, so the folder and the file counter start afresh
// every time.
class EPUBNavigationLoad : public ::testing::Test {
protected:
  // The counter is raised before use, giving book-1.epub, book-2.epub and so on, so a test that
  // loads several books never overwrites an earlier one.
  EPUBResult<ReaderDocument> load(const std::string& bytes) {
    const auto file = folder.write("book-" + std::to_string(++files) + ".epub", bytes);
    return EPUBDocumentLoader::loadDocument(file, "fallback");
  }
  // For books that must load. ASSERT macros cannot be used in a function that returns a value, so
  // a failure is recorded with EXPECT and an empty document is returned; the caller's own checks
  // then run on that. Tests that expect a refusal call load() instead.
  ReaderDocument loaded(const std::vector<Entry>& entries) {
    auto document = load(zipBytes(entries));
    EXPECT_TRUE(document) << (document ? "" : document.error().raw());
    return document ? std::move(*document) : ReaderDocument{};
  }

  testsupport::TempTalvoHome home;
  testsupport::TempFolder folder;
  int files = 0;
};

// A book under OEBPS/ with Text/c1..c3 chapters and the given extra manifest items and entries.
std::vector<Entry> threeChapterBook(const std::string& title, const std::vector<Item>& extraItems,
                                    const std::vector<std::string>& extraSpine, const std::vector<Entry>& extra,
                                    const std::string& toc = "") {
  // Extra spine ids go ahead of the three chapters, so a navigation page passed there becomes the
  // first chapter of the document.
  std::vector<Item> items{{"c1", "Text/c1.xhtml"}, {"c2", "Text/c2.xhtml"}, {"c3", "Text/c3.xhtml"}};
  items.insert(items.end(), extraItems.begin(), extraItems.end());
  std::vector<std::string> spine = extraSpine;
  for (const char* id : {"c1", "c2", "c3"}) spine.push_back(id);
  // The first two chapters have a heading as well as the book's title in their <title>. The third
  // has no heading and a <title> of its own, so the tests can tell which source a chapter title
  // came from.
  std::vector<Entry> entries{{"mimetype", "application/epub+zip", false},
                             {"META-INF/container.xml", container()},
                             {"OEBPS/content.opf", package(title, items, spine, toc)},
                             {"OEBPS/Text/c1.xhtml", xhtml(title, "<h1>Chapter One</h1><p>It began at dawn.</p>")},
                             {"OEBPS/Text/c2.xhtml", xhtml(title, "<h2>Chapter Two</h2><p>The storm came.</p>")},
                             {"OEBPS/Text/c3.xhtml", xhtml("Epilogue title", "<p>And then it was over.</p>")}};
  entries.insert(entries.end(), extra.begin(), extra.end());
  return entries;
}

} // namespace

TEST_F(EPUBNavigationLoad, TheNavigationDocumentNamesTheChapters) {
  // Links resolve against the folder of the navigation document: from OEBPS/Nav/, ../Text/c1.xhtml
  // is OEBPS/Text/c1.xhtml. Two links lead to that file once the fragments are dropped, and the
  // first label wins. "Part Two" has no link and names nothing, but the list inside it is still
  // read. Line breaks and repeated spaces in a label become single spaces, and text inside em is
  // part of it.
  const auto nav = navigationDocument("<li><a href=\"../Text/c1.xhtml#start\">  The\n Arrival </a></li>"
                                      "<li><a href=\"../Text/c1.xhtml#later\">A later section of one</a></li>"
                                      "<li><span>Part Two</span><ol><li><a href=\"../Text/c2.xhtml\">The "
                                      "<em>Storm</em></a></li></ol></li>");
  const auto document =
      loaded(threeChapterBook("Night Train", {{"nav", "Nav/nav.xhtml", "application/xhtml+xml", "nav"}}, {"nav"},
                              {{"OEBPS/Nav/nav.xhtml", nav}}));
  // The navigation's own page keeps its heading; the third chapter, which it does not name, its <title>.
  EXPECT_EQ(titles(document), (std::vector<std::string>{"Contents", "The Arrival", "The Storm", "Epilogue title"}));
}

TEST_F(EPUBNavigationLoad, AnNCXNamesTheChaptersOfAnEPUB2Book) {
  // Storm is nested inside Arrival and points into the middle of its file; it still names the
  // whole chapter. Ghost points to a file the book does not have, which must neither add a chapter
  // nor stop the load.
  const auto ncx = ncxDocument(navPoint("Arrival", "Text/c1.xhtml", navPoint("Storm", "Text/c2.xhtml#p3")) +
                               navPoint("Ghost", "Text/missing.xhtml"));
  const auto document = loaded(threeChapterBook("Night Train", {{"ncx", "toc.ncx", "application/x-dtbncx+xml"}}, {},
                                                {{"OEBPS/toc.ncx", ncx}}, "ncx"));
  EXPECT_EQ(titles(document), (std::vector<std::string>{"Arrival", "Storm", "Epilogue title"}));

  // Without the spine's pointer the NCX is found by its media type; a nav, when there is one, goes first.
  const auto nav = navigationDocument("<li><a href=\"Text/c3.xhtml\">From the nav</a></li>");
  const auto both = loaded(threeChapterBook(
      "Night Train",
      {{"ncx", "toc.ncx", "application/x-dtbncx+xml"}, {"nav", "nav.xhtml", "application/xhtml+xml", "nav"}}, {},
      {{"OEBPS/toc.ncx", ncx}, {"OEBPS/nav.xhtml", nav}}));
  // The two sources are not merged. The nav names only the third chapter, so the first two go back
  // to their headings and do not pick up "Arrival" and "Storm" from the NCX.
  EXPECT_EQ(titles(both), (std::vector<std::string>{"Chapter One", "Chapter Two", "From the nav"}));
}

// Fixed layout: every page's <title> is the book's. Named pages take the
// navigation's label, the others their first heading of any level, else their number.
TEST_F(EPUBNavigationLoad, PagesThatAllCarryTheBooksTitle) {
  const std::string title = "Picture Book";
  std::vector<Item> items;
  std::vector<std::string> spine;
  std::vector<Entry> entries{{"mimetype", "application/epub+zip", false}, {"META-INF/container.xml", container()}};
  // Pages 1 and 3 are linked from the navigation. Page 4 has only an h4, which is enough. Pages 2
  // and 5 have neither label nor heading and are named by their place in the spine, counted from
  // 1.
  const std::string bodies[] = {"<p>Cover words</p>", "<p>Once upon a time</p>", "<h1>The Forest</h1><p>Trees</p>",
                                "<h4>Interlude</h4><p>Rain</p>", "<p>The end</p>"};
  for (int k = 0; k < 5; ++k) {
    const auto name = "page" + std::to_string(k + 1) + ".xhtml";
    items.push_back({"p" + std::to_string(k + 1), name});
    spine.push_back("p" + std::to_string(k + 1));
    entries.push_back({"OEBPS/" + name, xhtml(title, bodies[k])});
  }
  items.push_back({"nav", "nav.xhtml", "application/xhtml+xml", "nav"});
  entries.push_back({"OEBPS/nav.xhtml", navigationDocument("<li><a href=\"page1.xhtml\">Cover</a></li>"
                                                           "<li><a href=\"page3.xhtml\">" +
                                                           title + "</a></li>")});
  // The package can be written only once the items and spine are complete, so it is inserted
  // afterwards at index 2, behind the mimetype and the container.
  entries.insert(entries.begin() + 2, {"OEBPS/content.opf", package(title, items, spine)});
  const auto document = loaded(entries);
  // Page 3 keeps the book's title although it has the heading "The Forest": there the title is a
  // label given by the navigation, and a label goes before a heading.
  EXPECT_EQ(titles(document), (std::vector<std::string>{"Cover", "Chapter 2", title, "Interlude", "Chapter 5"}));

  // One page with the book's title is no repetition: it stays.
  const auto single = loaded(threeChapterBook("Epilogue title", {}, {}, {}));
  // Here all three pages carry the book's title in their <title>, but the first two are named by
  // their headings, so it is left as the name of the third alone.
  EXPECT_EQ(titles(single), (std::vector<std::string>{"Chapter One", "Chapter Two", "Epilogue title"}));
}

TEST_F(EPUBNavigationLoad, SVGPagesGiveTheirText) {
  const std::string svgPage = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">"
                              "<text x=\"1\" y=\"10\">First line</text><text x=\"1\" y=\"20\">Second line</text></svg>";
  // A billion laughs: entities are never expanded.
  std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [<!ENTITY lol \"lol\">";
  // lol1 stands for ten copies of lol, and each later level for ten of the level before. Fully
  // expanded, lol9 would be 10^9 copies, or 3,000,000,000 characters, from a file of a few hundred
  // bytes.
  laughs += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">";
  for (int k = 2; k <= 9; ++k)
    laughs += "<!ENTITY lol" + std::to_string(k) + " \"" + [&] {
      std::string refs;
      for (int r = 0; r < 10; ++r) refs += "&lol" + std::to_string(k - 1) + ";";
      return refs;
    }() + "\">";
  laughs += "]>\n<svg xmlns=\"http://www.w3.org/2000/svg\"><text>Laugh &lol9;</text></svg>";
  std::vector<Entry> entries{
      {"mimetype", "application/epub+zip", false},
      {"META-INF/container.xml", container()},
      {"OEBPS/content.opf",
       package("Drawn", {{"s", "page.svg", "image/svg+xml"}, {"l", "laughs.svg", "image/svg+xml"}}, {"s", "l"})},
      {"OEBPS/page.svg", svgPage},
      {"OEBPS/laughs.svg", laughs}};
  const auto document = loaded(entries);
  // The size check is an ASSERT because the lines below index into the document.
  ASSERT_EQ(document.chapters.size(), 2u);
  EXPECT_EQ(document.chunks[0], "First line\n\nSecond line");
  // The page still loads, with its entity reference left out or unexpanded: the bound leaves room
  // for "Laugh " and little more, and two copies of lol in a row would already mean expansion.
  EXPECT_LT(document.chunks[1].size(), 100u);
  EXPECT_EQ(document.chunks[1].find("lollol"), std::string::npos);

  // SVG pages without any text: the book says it has none.
  entries[3].bytes = svgImage();
  // Indices 3 and 4 are the two SVG pages in the list above. Both must be replaced, since one page
  // with text would be enough for the book to load.
  entries[4].bytes = svgImage();
  const auto blank = load(zipBytes(entries));
  ASSERT_FALSE(blank);
  // std::get throws when the reason holds another type, so a refusal of a different kind fails the
  // test too.
  EXPECT_EQ(std::get<ReaderDocumentError>(blank.error().reason), ReaderDocumentError::noReadableText);
}

// Every page's <title> is the book's own title, so the chapter names have to come from the
// headings. Numbering starts at 0, which makes the last of the 2,000 chapters "Part 1999".
TEST_F(EPUBNavigationLoad, ABookOfTwoThousandFilesOpensWhole) {
  std::vector<Item> items;
  std::vector<std::string> spine;
  std::vector<Entry> entries{{"mimetype", "application/epub+zip", false}, {"META-INF/container.xml", container()}};
  for (int k = 0; k < 2'000; ++k) {
    const auto id = "c" + std::to_string(k);
    items.push_back({id, id + ".xhtml"});
    spine.push_back(id);
    entries.push_back(
        {"OEBPS/" + id + ".xhtml", xhtml("Large", "<h2>Part " + std::to_string(k) + "</h2><p>Text.</p>")});
  }
  entries.insert(entries.begin() + 2, {"OEBPS/content.opf", package("Large", items, spine)});
  const auto document = loaded(entries);
  ASSERT_EQ(document.chapters.size(), 2'000u);
  EXPECT_EQ(document.chapters.back().title, "Part 1999");
}

// Navigation documents from outside: odd or hostile ones give titles for
// files of the archive only, bounded, and never stop a load.
TEST(EPUBNavigationTitles, HostileNavigation) {
  const std::string hugeLabel(1 << 20, 'x');
  std::string hundredThousand;
  // The links share 50 files: c7.xhtml is given L7, L57, L107 and so on up to L99957.
  for (int k = 0; k < 100'000; ++k)
    hundredThousand += "<li><a href=\"c" + std::to_string(k % 50) + ".xhtml\">L" + std::to_string(k) + "</a></li>";
  struct Case {
    const char* name;
    std::string document;
    EPUBNavigationTitles expected;
  };
  // An empty expectation also shows that the landmarks entry for c1.xhtml was ignored. The first
  // case climbs above the archive root, starts at the root or leaves for the web, and none of
  // these may name a file. The label of 1,048,576 letters is cut to 240. The string that is not
  // markup needs its explicit length, because its leading zero byte would otherwise end it at
  // once.
  const Case cases[] = {
      {"outside the archive",
       navigationDocument("<li><a href=\"../../../etc/passwd\">Up</a></li><li><a href=\"/abs.xhtml\">Abs</a></li>"
                          "<li><a href=\"https://example.org/c.xhtml\">Web</a></li>"),
       {}},
      {"at itself", navigationDocument("<li><a href=\"nav.xhtml\">Me</a></li>"), {{"OEBPS/nav.xhtml", "Me"}}},
      {"no text or no link", navigationDocument("<li><a href=\"c1.xhtml\"> </a></li><li><a>Nothing</a></li>"), {}},
      {"a label of 1 MB",
       navigationDocument("<li><a href=\"c1.xhtml\">" + hugeLabel + "</a></li>"),
       {{"OEBPS/c1.xhtml", std::string(240, 'x')}}},
      {"not markup", std::string("\0\xFF\xFE<<<>>>&&&", 13), {}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(epubNavigationTitles(c.document, "OEBPS/nav.xhtml"), c.expected);
  }
  const auto many = epubNavigationTitles(navigationDocument(hundredThousand), "OEBPS/nav.xhtml");
  // The map has one entry per file, not per link, so 100,000 links leave 50.
  ASSERT_EQ(many.size(), 50u);
  EXPECT_EQ(many.at("OEBPS/c7.xhtml"), "L7"); // the first label for a file wins
  // An NCX nested deeper than any book: read without recursion.
  std::string deep;
  // The points are never closed, so each one opens inside the one before, 5,000 levels down, and
  // the document is not well formed. Only the outermost label is asked for. The NCX path has no
  // folder, so d0.xhtml resolves to itself.
  for (int k = 0; k < 5'000; ++k)
    deep += "<navPoint><navLabel><text>D" + std::to_string(k) +
            "</text></navLabel>"
            "<content src=\"d" +
            std::to_string(k) + ".xhtml\"/>";
  const auto nested = epubNavigationTitles(ncxDocument(deep), "toc.ncx");
  EXPECT_EQ(nested.at("d0.xhtml"), "D0");
}
