// The book's documents byte for byte, new books and appended chapters, the
// reading limits, and epubcheck's verdict on what the writer makes.
#include <gtest/gtest.h>

#include <fstream>

#include "EPUBTestBooks.h"
#include "export/epub/TalvoEPUBDocumentRenderer.h"
#include "export/epub/TalvoEPUBWriter.h"
#include "runtime/FileStorage.h"
#include "support/TempTalvoHome.h"
#include "support/TestImages.h"

using namespace epubtest;
using Renderer = TalvoEPUBDocumentRenderer;
using Kind = TalvoEPUBWriteFailure::Kind;
namespace fs = std::filesystem;

// The text is taken as plain, so an ampersand that already begins an entity is escaped again:
// "&amp;" comes out as "&amp;amp;". Characters XML 1.0 has no place for are left out without a
// replacement; tab, newline and carriage return are allowed and stay.
TEST(EPUBRenderer, EscapesMarkupAndDropsWhatXMLCannotHold) {
  // The fourth case needs the explicit length 3, since a std::string built from a bare literal
  // would end at the NUL. The control bytes stand in a literal of their own because "\x1f"
  // followed directly by "c" would be read as one longer hex escape.
  const std::pair<std::string, std::string> cases[] = {
      {"Tom & Jerry's <b>", "Tom &amp; Jerry&apos;s &lt;b&gt;"},
      {"already &amp;", "already &amp;amp;"},
      {"say \"hi\"", "say &quot;hi&quot;"},
      {std::string("a\0b", 3) + "\x01\x0b\x0c\x1f" + "c\td\ne\r", "abc\td\ne\r"},
      {"x\xEF\xBF\xBEy\xEF\xBF\xBFz", "xyz"}, // U+FFFE, U+FFFF
      {"中文 ok", "中文 ok"},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(Renderer::escapeXML(text), escaped) << text;
}

// The block's kind decides the markup, and the href map decides whether an image can be shown. A
// line break becomes <br/> in paragraphs and preformatted text but stays a plain newline inside an
// alt attribute, where an element could not stand.
TEST(EPUBRenderer, BlocksBecomeOneLineEach) {
  // The map goes from an image's web address to its path in the book. An address not found here
  // turns the image into a paragraph with its alt text, or into an empty string when there is no
  // alt text either. The last case shows that an address on a paragraph is ignored, even one the
  // map knows.
  const std::map<std::string, std::string> hrefs{{"https://e.org/a.png", "images/chapter1-image1.png"}};
  const struct {
    Block block;
    std::string line;
  } cases[] = {
      {{Block::Kind::heading, "Part <1>", {}}, "<h2>Part &lt;1&gt;</h2>"},
      {{Block::Kind::paragraph, "one\ntwo", {}}, "<p>one<br/>two</p>"},
      {{Block::Kind::quote, "q", {}}, "<blockquote>q</blockquote>"},
      {{Block::Kind::preformatted, "a\nb", {}}, "<pre>a<br/>b</pre>"},
      {{Block::Kind::listItem, "item", {}}, "<p class=\"list-item\">• item</p>"},
      {image("https://e.org/a.png", "two\nlines"),
       "<figure><img src=\"images/chapter1-image1.png\" alt=\"two\nlines\"/></figure>"},
      {image("https://e.org/missing.png", "alt & text"), "<p class=\"image-alt\">alt &amp; text</p>"},
      {image("https://e.org/missing.png", ""), ""},
      {{Block::Kind::paragraph, "text", foundation::URL::parse("https://e.org/a.png")}, "<p>text</p>"},
  };
  for (const auto& [block, line] : cases) EXPECT_EQ(Renderer::blockMarkup(block, hrefs), line);
}

// The whole package document is compared as one string, so a change of a space or a line break
// fails here. The appending tests rely on this layout too, since they look for new lines next to
// the old ones.
TEST(EPUBRenderer, PackageDocumentIsExact) {
  // The second argument is the chapter number. Images are counted from 1 in the order given,
  // across file types, so the jpg becomes chapter3-image1 and the png chapter3-image2. Having the
  // chapter in the name keeps images of different chapters apart.
  const auto images = Renderer::packagedImages(
      {resource("https://e.org/a.jpg", "j", "jpg", "image/jpeg"), resource("https://e.org/b.png", "p")}, 3);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].id, "chapter3-image1");
  EXPECT_EQ(images[1].href, "images/chapter3-image2.png");
  // A fixed time makes the modified line predictable: 1,800,000,000 seconds after the start of
  // 1970 is 2027-01-15 08:00:00 UTC.
  const auto text = Renderer::packageDocument("A & B", "id-1", images, "zh", foundation::Date(1'800'000'000));
  // The images' items are joined by a bare newline and set after the template's indent, so the
  // first has four spaces before it and the second none. The chapter stays chapter1 although the
  // images carry 3: a package made here describes a book with one chapter.
  EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"book-id\">\n"
                  "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                  "    <dc:identifier id=\"book-id\">urn:uuid:id-1</dc:identifier>\n"
                  "    <dc:title>A &amp; B</dc:title>\n"
                  "    <dc:language>zh</dc:language>\n"
                  "    <dc:creator>Talvo Browser</dc:creator>\n"
                  "    <meta property=\"dcterms:modified\">2027-01-15T08:00:00Z</meta>\n"
                  "  </metadata>\n"
                  "  <manifest>\n"
                  "    <item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n"
                  "    <item id=\"chapter1\" href=\"chapter1.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
                  "    <item id=\"chapter3-image1\" href=\"images/chapter3-image1.jpg\" media-type=\"image/jpeg\"/>\n"
                  "<item id=\"chapter3-image2\" href=\"images/chapter3-image2.png\" media-type=\"image/png\"/>\n"
                  "  </manifest>\n"
                  "  <spine>\n"
                  "    <itemref idref=\"chapter1\"/>\n"
                  "  </spine>\n"
                  "</package>");
}

// The title is escaped in each of its three places in the navigation, and the page address both in
// the href and as visible text.
TEST(EPUBRenderer, NavigationAndChapterDocuments) {
  EXPECT_EQ(Renderer::navDocument("T'"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
            "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">\n"
            "  <head><title>T&apos;</title></head>\n  <body>\n    <nav epub:type=\"toc\" id=\"toc\">\n"
            "      <h1>T&apos;</h1>\n      <ol><li><a href=\"chapter1.xhtml\">T&apos;</a></li></ol>\n"
            "    </nav>\n  </body>\n</html>");
  // The page is titled "P" but the heading reads "Title": the chapter's name comes from the
  // argument, not from the page. With no blocks the body is an empty string, which leaves a line
  // of four spaces before the closing tag.
  const auto empty = Renderer::chapterDocument(page("P", {}, "https://e.org/?a=1&b=2"), "Title", {});
  EXPECT_NE(
      empty.find("    <h1>Title</h1>\n"
                 "    <p class=\"source\"><a href=\"https://e.org/?a=1&amp;b=2\">https://e.org/?a=1&amp;b=2</a></p>\n"
                 "    \n  </body>\n</html>"),
      std::string::npos);
  EXPECT_FALSE(empty.ends_with("\n"));
  // An image with neither a packaged file nor alt text renders as an empty string but is still
  // joined like the others. The pieces "<p>a</p>", "" and "<p>b</p>" joined by newlines give the
  // empty line between the two paragraphs.
  const auto blocks = Renderer::chapterDocument(
      page("P", {paragraph("a"), image("https://e.org/none.png", ""), paragraph("b")}), "T", {});
  EXPECT_NE(blocks.find("    <p>a</p>\n\n<p>b</p>\n  </body>"), std::string::npos);
}

// Both functions return a usable name whatever they are given. The cut for titles counts what a
// reader sees as one character: after 239 letters the accented e is number 240 and stays, and the
// flag would be 241, so both of its code points go and it is not split.
TEST(EPUBWriter, TitlesAndFileNames) {
  const std::string long300(300, 'x');
  // The typed title is trimmed first. If nothing is left the fallback is used, and if that is
  // blank as well the title is "Untitled". Titles end at 240 characters, so 300 letters lose the
  // last 60.
  const struct {
    std::string typed, fallback, title;
  } titles[] = {
      {"  Name  ", "Page", "Name"},
      {" \t\n", "Page title", "Page title"},
      {"", " ", "Untitled"},
      {long300, "", std::string(240, 'x')},
  };
  for (const auto& c : titles) EXPECT_EQ(TalvoEPUBWriter::normalizedTitle(c.typed, c.fallback), c.title);
  EXPECT_EQ(TalvoEPUBWriter::normalizedTitle(std::string(300, 'x') + "", ""), std::string(240, 'x'));
  // Grapheme clusters, not bytes: a flag and an accented letter count once each.
  EXPECT_EQ(TalvoEPUBWriter::normalizedTitle(std::string(239, 'a') + "e\u0301\U0001F1E8\U0001F1F3", ""),
            std::string(239, 'a') + "e\u0301");

  // Slashes, backslashes, colons and control characters such as tab and newline become a hyphen,
  // and a run of them becomes a single one: "a//::b" gives "a-b". A name made of nothing but
  // these, or of blanks, becomes "Talvo Book" and not "-". Names are cut at 120 characters, half
  // the length allowed for titles.
  const std::pair<std::string, std::string> names[] = {
      {"a/b:c\\d", "a-b-c-d"},   {"a//::b", "a-b"},      {"line\nbreak", "line-break"},
      {"   ", "Talvo Book"},     {"/:\\", "Talvo Book"}, {long300, std::string(120, 'x')},
      {"tab\there", "tab-here"}, {"中文/书", "中文-书"},
  };
  for (const auto& [typed, name] : names) EXPECT_EQ(TalvoEPUBWriter::fileName(typed), name) << typed;
}

// The EPUB container format wants the mimetype entry first and uncompressed, so that a program can
// recognise the file from its leading bytes. This test pins both that and the order of the entries
// after it.
TEST(EPUBWriter, NewBookHasItsEntriesInOrder) {
  const auto images = Renderer::packagedImages({resource("https://e.org/a.png", "PNGDATA")}, 1);
  const auto book = TalvoEPUBWriter::makeBook("B", "C", "id", page("P", {image("https://e.org/a.png")}), images);
  ASSERT_TRUE(book);
  const std::vector<std::pair<std::string, int>> expected{{"mimetype", ZIP_CM_STORE},
                                                          {"META-INF/container.xml", ZIP_CM_DEFLATE},
                                                          {"EPUB/package.opf", ZIP_CM_DEFLATE},
                                                          {"EPUB/nav.xhtml", ZIP_CM_DEFLATE},
                                                          {"EPUB/chapter1.xhtml", ZIP_CM_DEFLATE},
                                                          {"EPUB/images/chapter1-image1.png", ZIP_CM_DEFLATE}};
  EXPECT_EQ(entryOrder(*book), expected);
  // The book is read back with the writer's own reader, so what is compared is the unpacked
  // content and not the bytes handed in.
  const auto entries = TalvoEPUBWriter::readArchiveEntries(*book);
  ASSERT_TRUE(entries);
  EXPECT_EQ(entries->at("mimetype"), "application/epub+zip");
  // The size alone pins the container document: a change that adds or removes a character fails
  // here.
  EXPECT_EQ(entries->at("META-INF/container.xml").size(), 250u);
  EXPECT_EQ(entries->at("EPUB/images/chapter1-image1.png"), "PNGDATA");
  // The package carries the book's title "B", not the chapter's "C" or the page's "P".
  EXPECT_EQ(TalvoEPUBWriter::packageTitle(entries->at("EPUB/package.opf")), "B");
}

// The next number comes from the names of the archive's entries, not from the manifest: chapters 2
// and 5 are added below as entries alone and still count.
TEST(EPUBWriter, AppendsAfterTheHighestChapter) {
  auto entries = TalvoEPUBWriter::readArchiveEntries(ownBook()).value();
  entries["EPUB/chapter2.xhtml"] = "two";
  entries["EPUB/chapter5.xhtml"] = "five";
  entries["EPUB/chapter99999999999999999999.xhtml"] = "too large to count";
  entries["EPUB/chapterx.xhtml"] = "not a number";
  // The highest usable number is 5, so the next is 6; the gap at 3 and 4 is not filled. The name
  // with twenty digits is beyond a 64-bit integer and is passed over, as is the one without a
  // number.
  EXPECT_EQ(TalvoEPUBWriter::nextChapterNumber(entries), 6);

  const auto appended = TalvoEPUBWriter::appendChapter(entries, page("Second page", {image("https://e.org/a.png")}),
                                                       "  ", {resource("https://e.org/a.png", "IMG")});
  ASSERT_TRUE(appended);
  const auto order = entryOrder(*appended);
  // Entries are looked up by name and carry no order of their own, so the writer has to put
  // mimetype back in front. The new chapter and then its images go to the end of the archive.
  EXPECT_EQ(order.front(), (std::pair<std::string, int>{"mimetype", ZIP_CM_STORE}));
  EXPECT_EQ(order[order.size() - 2].first, "EPUB/chapter6.xhtml");
  EXPECT_EQ(order.back().first, "EPUB/images/chapter6-image1.png");

  const auto after = TalvoEPUBWriter::readArchiveEntries(*appended).value();
  const auto& package = after.at("EPUB/package.opf");
  // New items go directly before the closing tag, after the indent that stood in front of it. That
  // indent is therefore left as a line of two spaces, and the tag itself starts its line. The line
  // of four spaces above is where the images would be listed; this book has none.
  EXPECT_NE(package.find("    <item id=\"chapter1\" href=\"chapter1.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
                         "    \n"
                         "  \n"
                         "<item id=\"chapter6\" href=\"chapter6.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
                         "<item id=\"chapter6-image1\" href=\"images/chapter6-image1.png\" media-type=\"image/png\"/>\n"
                         "</manifest>"),
            std::string::npos)
      << package;
  EXPECT_NE(package.find("<itemref idref=\"chapter1\"/>\n  \n<itemref idref=\"chapter6\"/>\n</spine>"),
            std::string::npos);
  // A blank chapter name takes the page's title.
  EXPECT_NE(after.at("EPUB/nav.xhtml").find("\n<li><a href=\"chapter6.xhtml\">Second page</a></li>\n</ol>"),
            std::string::npos);
  EXPECT_NE(after.at("EPUB/chapter6.xhtml").find("<img src=\"images/chapter6-image1.png\""), std::string::npos);
}

// The second append works on the bytes the first one wrote, so it shows that the inserted text
// leaves the closing tags where the next append can find them.
TEST(EPUBWriter, AppendingTwiceListsEachChapterOnceInOrder) {
  auto first = TalvoEPUBWriter::appendChapter(TalvoEPUBWriter::readArchiveEntries(ownBook()).value(),
                                              page("P2", {paragraph("two")}), "Two", {});
  auto second = TalvoEPUBWriter::appendChapter(TalvoEPUBWriter::readArchiveEntries(first.value()).value(),
                                               page("P3", {paragraph("three")}), "Three & more", {});
  const auto entries = TalvoEPUBWriter::readArchiveEntries(second.value()).value();
  const auto& nav = entries.at("EPUB/nav.xhtml");
  const auto two = nav.find(">Two</a>");
  const auto three = nav.find(">Three &amp; more</a>");
  ASSERT_NE(two, std::string::npos);
  ASSERT_NE(three, std::string::npos);
  // The order in the table of contents is the order of the text, so comparing the two positions is
  // enough. A later chapter goes before </ol> and so after the earlier ones.
  EXPECT_LT(two, three);
  const auto& package = entries.at("EPUB/package.opf");
  for (const std::string id : {"chapter2", "chapter3"}) {
    // The closing quote belongs to the search: without it "chapter2" would also match an item such
    // as "chapter2-image1". When the first match from the front and from the back are the same,
    // the chapter is not listed twice.
    const std::string item = "<item id=\"" + id + "\"";
    EXPECT_EQ(package.find(item), package.rfind(item)) << id;
    EXPECT_NE(package.find("<itemref idref=\"" + id + "\"/>"), std::string::npos);
  }
  EXPECT_EQ(entryOrder(*second).front(), (std::pair<std::string, int>{"mimetype", ZIP_CM_STORE}));
}

// The creator line in the package marks a book as one that can take chapters, and an older form of
// that line has to count as well, or books already on disk could no longer grow.
TEST(EPUBWriter, BooksOfEarlierVersionsStillTakeChapters) {
  auto entries = TalvoEPUBWriter::readArchiveEntries(ownBook()).value();
  auto& package = entries.at("EPUB/package.opf");
  // The package is a reference into the entries, so replacing the line here changes what
  // appendChapter is given. The position is checked first because replacing at npos would throw.
  const auto at = package.find(TalvoEPUBDocumentRenderer::creatorLine);
  ASSERT_NE(at, std::string::npos) << "this program names itself as the maker";
  package.replace(at, TalvoEPUBDocumentRenderer::creatorLine.size(), TalvoEPUBDocumentRenderer::earlierCreatorLine);
  EXPECT_TRUE(TalvoEPUBWriter::appendChapter(entries, page("P", {}), "C", {}));
}

// A refusal comes back as an error value of one kind, whichever part is lacking, so the caller can
// treat these books alike.
TEST(EPUBWriter, RefusesBooksItCannotExtend) {
  // This book has the mimetype, the package and the closing tags that an append inserts before,
  // but it names another maker.
  const std::string other =
      archive({{"mimetype", "application/epub+zip"},
               {"EPUB/package.opf", "<package><metadata><dc:creator>Someone</dc:creator></metadata>"
                                    "<manifest></manifest><spine></spine></package>"},
               {"EPUB/nav.xhtml", "<ol></ol>"}});
  auto ours = TalvoEPUBWriter::readArchiveEntries(ownBook()).value();
  // Each copy of a good book is damaged in one way: the navigation gone, its list gone so that
  // there is no </ol> to insert before, the mimetype gone, or a byte 0xFF, which does not occur in
  // UTF-8.
  auto noNav = ours;
  noNav.erase("EPUB/nav.xhtml");
  auto noList = ours;
  noList["EPUB/nav.xhtml"] = "<nav></nav>";
  auto noMimetype = ours;
  noMimetype.erase("mimetype");
  auto notUTF8 = ours;
  notUTF8["EPUB/nav.xhtml"] += "\xFF";
  for (const auto& entries : {TalvoEPUBWriter::readArchiveEntries(other).value(), noNav, noList, noMimetype, notUTF8}) {
    const auto result = TalvoEPUBWriter::appendChapter(entries, page("P", {}), "C", {});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, Kind::unsupportedExistingBook);
  }
}

TEST(EPUBWriter, FindsClosingTagsInAnyCase) {
  auto entries = TalvoEPUBWriter::readArchiveEntries(ownBook()).value();
  // Both edits go through the reference into the entries themselves. The count of 11 is the length
  // of "</manifest>"; the tag put in its place is just as long.
  auto& package = entries["EPUB/package.opf"];
  package.replace(package.find("</manifest>"), 11, "</MANIFEST>");
  package += "\n<!-- </manifest> -->"; // the last one, whatever its case, takes the items
  const auto appended = TalvoEPUBWriter::appendChapter(entries, page("P", {}), "C", {});
  ASSERT_TRUE(appended);
  const auto after = TalvoEPUBWriter::readArchiveEntries(*appended).value().at("EPUB/package.opf");
  // The new chapter is number 2, since the book starts with chapter1. The text after the tag shows
  // which of the two closing tags was chosen.
  EXPECT_NE(after.find("\n<item id=\"chapter2\" href=\"chapter2.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
                       "</manifest> -->"),
            std::string::npos);
}

// The limits apply while reading, before an append or a title lookup sees the entries. Too many
// entries and too much data are told apart by the kind of the error.
TEST(EPUBWriter, ReadingLimits) {
  // With mimetype in front and i running from 1 to 999 there are exactly 1000 entries, the largest
  // number accepted. One more makes 1001 and is refused.
  std::vector<std::pair<std::string, std::string>> many{{"mimetype", "application/epub+zip"}};
  for (int i = 1; i < 1000; ++i) many.emplace_back("f" + std::to_string(i), "");
  EXPECT_TRUE(TalvoEPUBWriter::readArchiveEntries(archive(many)));
  many.emplace_back("one-too-many", "");
  EXPECT_EQ(TalvoEPUBWriter::readArchiveEntries(archive(many)).error().kind, Kind::invalidArchive);

  const std::string big(65 * 1024 * 1024, 'a');
  EXPECT_EQ(TalvoEPUBWriter::readArchiveEntries(archive({{"big", big}})).error().kind, Kind::fileTooLarge);
  // Each half is smaller than the entry refused above, but together they come to 66 MiB, and the
  // archive is refused as too large again.
  const std::string half(33 * 1024 * 1024, 'b');
  EXPECT_EQ(TalvoEPUBWriter::readArchiveEntries(archive({{"a", half}, {"b", half}})).error().kind, Kind::fileTooLarge);

  // A flipped byte in a stored entry's data fails its CRC.
  std::string damaged =
      archive({{"mimetype", "application/epub+zip"}, {"data", "the quick brown fox"}}, {"mimetype", "data"});
  // The text can be found in the raw archive only because the entry is stored and not deflated.
  // Changing one letter keeps the length, so the archive's structure still reads well and the
  // checksum alone disagrees.
  damaged[damaged.find("quick")] = 'Q';
  EXPECT_EQ(TalvoEPUBWriter::readArchiveEntries(damaged).error().kind, Kind::archiveError);
  EXPECT_EQ(TalvoEPUBWriter::readArchiveEntries("not a zip").error().kind, Kind::archiveError);
}

// The three ways to a finished file go through epubcheck one after another: a new book, a chapter
// appended in memory, and a chapter appended from file to file. Its report is printed when it
// finds something.
TEST(EPUBWriter, EpubcheckAcceptsNewAndAppendedBooks) {
  testsupport::TempFolder folder;
  const auto images = Renderer::packagedImages({resource("https://e.org/a.png", testsupport::plainImage(2, 2))}, 1);
  // The page gathers what could make a document invalid: markup characters in the title, a control
  // byte in the text, line breaks in several kinds of block and in an alt text, and an image whose
  // file is not among those packaged.
  const auto snapshot = page("Tom & \"Jerry\" <3", {{Block::Kind::heading, "Head", {}},
                                                    paragraph("one\ntwo\x01"),
                                                    image("https://e.org/a.png", "a\nb"),
                                                    image("https://e.org/x.svg", "svg"),
                                                    {Block::Kind::listItem, "li", {}},
                                                    {Block::Kind::quote, "q", {}},
                                                    {Block::Kind::preformatted, "p\nre", {}}});
  const auto book = TalvoEPUBWriter::makeBook("Tom & Jerry", "Chapter <1>", "0c6f-4e0e", snapshot, images);
  ASSERT_TRUE(book);
  const auto first = folder.write("new.epub", *book);
  const auto [status, report] = epubcheck(first);
  EXPECT_EQ(status, 0) << report;

  // The resource is taken out of its packaged form again, because an append names the images
  // itself, for the new chapter's number.
  auto appended = TalvoEPUBWriter::appendChapter(TalvoEPUBWriter::readArchiveEntries(*book).value(), snapshot, "Second",
                                                 {images[0].resource});
  ASSERT_TRUE(appended);
  const auto second = folder.write("appended.epub", *appended);
  const auto [status2, report2] = epubcheck(second);
  EXPECT_EQ(status2, 0) << report2;

  const auto streamed = folder.path() / "streamed.epub";
  ASSERT_TRUE(TalvoEPUBWriter::appendChapterToFile(first, streamed, snapshot, "Second", {images[0].resource}));
  const auto [status3, report3] = epubcheck(streamed);
  EXPECT_EQ(status3, 0) << report3;
}

// The streamed append and the one in memory must agree, so the second serves as the measure for
// the first. The existing image "OLD" shows that entries the append does not touch are carried
// over.
TEST(EPUBWriter, AppendingFromFileToFileWritesTheSameBook) {
  testsupport::TempFolder folder;
  const auto first = TalvoEPUBWriter::makeBook("Kept", "One", "id-1", page("P1", {image("https://e.org/a.png")}),
                                               Renderer::packagedImages({resource("https://e.org/a.png", "OLD")}, 1));
  const auto book = folder.write("book.epub", first.value());
  const auto snapshot = page("P2", {paragraph("two"), image("https://e.org/b.png")});
  const std::vector images{resource("https://e.org/b.png", "NEW")};
  const auto target = folder.path() / "appended.epub";

  // On success the result is the title of the existing book, not that of the chapter just added.
  const auto title = TalvoEPUBWriter::appendChapterToFile(book, target, snapshot, "Two", images);
  ASSERT_TRUE(title) << toRaw(title.error().kind);
  EXPECT_EQ(*title, "Kept");
  const auto written = runtime::readWholeFile(target).value();
  const auto inMemory = TalvoEPUBWriter::appendChapter(TalvoEPUBWriter::readArchiveEntries(first.value()).value(),
                                                       snapshot, "Two", images);
  // The books are compared entry by entry after unpacking, so they may differ in how they are
  // packed. Order and compression are lost in that comparison and are checked on their own below.
  EXPECT_EQ(TalvoEPUBWriter::readArchiveEntries(written).value(),
            TalvoEPUBWriter::readArchiveEntries(inMemory.value()).value());
  const auto order = entryOrder(written);
  EXPECT_EQ(order.front(), (std::pair<std::string, int>{"mimetype", ZIP_CM_STORE}));
  EXPECT_EQ(order.back().first, "EPUB/images/chapter2-image1.png");
  // The source is left as it was, and nothing else lies beside the two books.
  EXPECT_EQ(runtime::readWholeFile(book).value(), first.value());
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
}

TEST(EPUBWriter, AppendingFromFileRefusesWhatItCannotExtend) {
  testsupport::TempFolder folder;
  const std::string other =
      archive({{"mimetype", "application/epub+zip"},
               {"EPUB/package.opf", "<package><metadata><dc:creator>Someone</dc:creator></metadata>"
                                    "<manifest></manifest><spine></spine></package>"},
               {"EPUB/nav.xhtml", "<ol></ol>"}});
  // The cases fail at different points: a readable book of another maker, bytes that are no
  // archive at all, and an archive that opens but has neither mimetype nor navigation.
  const struct {
    std::string bytes;
    Kind kind;
  } cases[] = {
      {other, Kind::unsupportedExistingBook},
      {"not a zip", Kind::archiveError},
      {archive({{"EPUB/package.opf", "x"}}), Kind::unsupportedExistingBook},
  };
  for (const auto& [bytes, kind] : cases) {
    // The same file name is written anew in each round, and the target is checked to be absent at
    // the end of each, so a target found there can only come from the current case.
    const auto book = folder.write("book.epub", bytes);
    const auto target = folder.path() / "appended.epub";
    const auto result = TalvoEPUBWriter::appendChapterToFile(book, target, page("P", {}), "C", {});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, kind);
    EXPECT_FALSE(fs::exists(target));
  }
}
