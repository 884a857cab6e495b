// The EPUB's lower layers: the entry index, capped entry reads, container and
// package documents (with hostile XML), references between paths and titles.
#include <gtest/gtest.h>

#include "EPUBBookFiles.h"
#include "language/AppLanguage.h"
#include "reader/formats/epub/EPUBDocumentLoader.h"

using namespace reader;
using namespace epubbook;

namespace {

// Opens the zip or ends the whole test program, so callers can use the result unchecked. A helper
// that returns a value cannot use ASSERT_TRUE, hence the recorded failure followed by abort. The
// caller keeps the bytes alive as long as the archive, so pass a named string rather than a
// temporary.
EPUBArchive opened(const std::string& bytes) {
  auto archive = EPUBArchive::openBytes(bytes);
  EXPECT_TRUE(archive) << (archive ? "" : archive.error().raw());
  if (!archive) std::abort(); // nothing sensible to test on
  return std::move(*archive);
}

// The failure's reason is a variant. An empty result means it holds another alternative, such as
// EPUBArchiveError, and an empty optional compares unequal to every enum value, so the EXPECT_EQ
// checks below also fail on the wrong kind of error.
std::optional<ReaderDocumentError> documentError(const EPUBLoadFailure& failure) {
  if (const auto* error = std::get_if<ReaderDocumentError>(&failure.reason)) return *error;
  return std::nullopt;
}

// Runs the lower layers in their order: open, index, then package. An index failure is passed on
// in the same result type, so tests see one error wherever it arose. A temporary will do for the
// bytes here, because the archive does not outlive the call.
EPUBResult<EPUBPackage> packageOf(const std::string& bytes) {
  const auto archive = opened(bytes);
  auto entries = archive.indexEntries();
  if (!entries) return std::unexpected(entries.error());
  return readEPUBPackage(archive, *entries);
}

// The false in the third field stores the mimetype entry uncompressed. The caller picks the
// container text and the package's path separately, so the two can be made to disagree.
std::vector<Entry> withPackage(const std::string& containerText, const std::string& opfPath, const std::string& opf) {
  return {{"mimetype", "application/epub+zip", false}, {"META-INF/container.xml", containerText}, {opfPath, opf}};
}

// Names a chapter, c.xhtml, that the archives built by withPackage do not hold: reading the
// package does not require the manifest's files to exist.
const std::string plainOPF = package("Title", {{"c", "c.xhtml"}}, {"c"});

} // namespace

// Tests both sides of the limit, then how differently written paths meet in one key.
TEST(EPUBArchiveIndex, TenThousandEntriesAreTheLimitAndPathsShareNormalizedKeys) {
  std::vector<Entry> entries;
  entries.push_back({"dir/", ""});
  // k stops at 9,999, which with the directory makes exactly 10,000 entries.
  for (int k = 1; k < 10'000; ++k) entries.push_back({"f" + std::to_string(k), "x"});
  // The archive reads from the bytes: they outlive it.
  const std::string fullBytes = zipBytes(entries);
  const auto full = opened(fullBytes);
  const auto index = full.indexEntries();
  ASSERT_TRUE(index);
  EXPECT_EQ(index->size(), 9'999u); // the directory counts but is not indexed

  // The 10,001st entry, the smallest count that must be refused.
  entries.push_back({"one-more", "x"});
  const std::string overBytes = zipBytes(entries);
  const auto over = opened(overBytes).indexEntries();
  ASSERT_FALSE(over);
  EXPECT_EQ(documentError(over.error()), ReaderDocumentError::tooManyFiles);

  // "/a/b.txt" and "a\b.txt" both key as "a/b.txt"; the later one wins.
  const std::string sharedBytes = zipBytes({{"/a/b.txt", "first"}, {"a\\b.txt", "second"}});
  const auto shared = opened(sharedBytes);
  const auto keyed = shared.indexEntries();
  ASSERT_TRUE(keyed);
  ASSERT_EQ(keyed->size(), 1u);
  // The key must lead to the later entry's data, not just exist once.
  EXPECT_EQ(shared.readEntry("a/b.txt", *keyed, 100).value(), "second");
}

// Two separate checks are told apart by their errors. A declared size over the limit gives
// invalidArchive, while an understated size is only noticed as the data comes out and gives
// fileTooLarge.
TEST(EPUBArchiveIndex, ReadsStopAtTheCapWhateverTheArchiveDeclares) {
  // Larger than the 2,097,152-byte limit used below, and repetitive, so the zip itself stays
  // small.
  const std::string big(3'000'000, 'z');
  const std::string bytes = zipBytes({{"small", "hello"}, {"big", big}});
  struct Case {
    const char* what;
    std::string archive;
    std::string path;
    std::uint64_t limit;
    // Empty means the read must succeed.
    std::optional<ReaderDocumentError> error;
  };
  // The first row reads the 5 bytes of "hello" with a limit of 5, so a file exactly at the limit
  // is still allowed.
  const Case cases[] = {
      {"fits", bytes, "small", 5, std::nullopt},
      {"missing", bytes, "absent", 100, ReaderDocumentError::invalidArchive},
      {"declared over the limit", bytes, "big", 2'097'152, ReaderDocumentError::invalidArchive},
      // A zip bomb: declared 100 bytes, inflates to 3 MB.
      {"inflates past the cap", declaringSize(bytes, "big", 100), "big", 2'097'152, ReaderDocumentError::fileTooLarge},
  };
  for (const auto& c : cases) {
    const auto archive = opened(c.archive);
    const auto index = archive.indexEntries();
    ASSERT_TRUE(index) << c.what;
    const auto read = archive.readEntry(c.path, *index, c.limit);
    // Rows that expect success end here, since calling error() on a result that holds a value is
    // undefined.
    if (!c.error) {
      EXPECT_TRUE(read) << c.what;
      continue;
    }
    ASSERT_FALSE(read) << c.what;
    EXPECT_EQ(documentError(read.error()), c.error) << c.what << ": " << read.error().raw();
  }
}

// Damage found while reading keeps its EPUBArchiveError instead of becoming a ReaderDocumentError,
// yet it maps to the same message key as an invalid archive.
TEST(EPUBArchiveIndex, DamagedDataIsTheArchiveReadersOwnError) {
  // Stored uncompressed, so the run of q's appears literally in the zip bytes and the next line
  // can find it. Deflated data would not contain it.
  std::string bytes = zipBytes({{"c.txt", std::string(5000, 'q'), false}});
  bytes[bytes.find(std::string(100, 'q')) + 10] = 'r'; // stored data no longer matches its CRC
  const auto archive = opened(bytes);
  const auto index = archive.indexEntries();
  ASSERT_TRUE(index);
  const auto read = archive.readEntry("c.txt", *index, 1'000'000);
  ASSERT_FALSE(read);
  EXPECT_TRUE(std::holds_alternative<EPUBArchiveError>(read.error().reason)) << read.error().raw();
  EXPECT_EQ(read.error().localizationKey(), "reader.invalidArchive");

  // Bytes with no zip structure already fail at opening, before there is an index to ask for.
  const auto notZip = EPUBArchive::openBytes("not a zip at all");
  ASSERT_FALSE(notZip);
  EXPECT_TRUE(std::holds_alternative<EPUBArchiveError>(notZip.error().reason));
}

// The first rootfile with a usable full-path wins. Backslashes become slashes and outer slashes
// are dropped, so "\OEBPS\content.opf" and "/OEBPS/content.opf/" both give "OEBPS/content.opf",
// the form the entry index uses for its keys.
TEST(EPUBContainer, RootfileRules) {
  // The ns prefix is not declared anywhere, and that must not make the document unreadable.
  const auto twoRootfiles = "<container><rootfiles><rootfile full-path=\"first.opf\"/>"
                            "<ns:Rootfile full-path=\"second.opf\"/></rootfiles></container>";
  EXPECT_EQ(epubPackagePath(twoRootfiles), "first.opf");
  // A rootfile without a full-path is passed over and the search goes on to the next.
  EXPECT_EQ(epubPackagePath("<container><rootfile/><rootfile full-path=\"b.opf\"/></container>"), "b.opf");
  EXPECT_EQ(epubPackagePath(container("\\OEBPS\\content.opf")), "OEBPS/content.opf");
  EXPECT_EQ(epubPackagePath(container("/OEBPS/content.opf/")), "OEBPS/content.opf");
  // Case matters: the same path in lower case is accepted two lines up.
  EXPECT_EQ(epubPackagePath(container("OEBPS/Content.OPF")), std::nullopt);
  EXPECT_EQ(epubPackagePath("<container><rootfile/></container>"), std::nullopt);
  EXPECT_EQ(epubPackagePath("<container><rootfile full-path=\"a.opf\">"), std::nullopt); // not well-formed
  EXPECT_EQ(epubPackagePath(""), std::nullopt);
}

// Each row breaks one thing in an otherwise loadable book, and the valid book at the end shows
// that the remaining parts are sound.
TEST(EPUBContainer, SizeAndPresenceFailTheLoad) {
  // One byte more than 1 MiB (1,048,576). Trailing spaces keep the XML well-formed, so size is the
  // only reason left to refuse it.
  const auto oversized = std::string(1'048'577, ' ');
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    ReaderDocumentError error;
  };
  // Really over 1 MiB. Its declared size is rewritten to 300 further down, so a check of the
  // declaration alone would let it through.
  auto lying = zipBytes(withPackage(container() + std::string(1'100'000, ' '), "OEBPS/content.opf", plainOPF));
  // In the Content.OPF row the archive does hold an entry of exactly that name, so the refusal
  // comes from the path rule and not from a failed lookup.
  const Case cases[] = {
      {"no container", {{"OEBPS/content.opf", plainOPF}}, ReaderDocumentError::invalidArchive},
      {"container over 1 MiB", withPackage(container() + oversized, "OEBPS/content.opf", plainOPF),
       ReaderDocumentError::invalidArchive},
      {"package missing", withPackage(container(), "OEBPS/other.opf", plainOPF), ReaderDocumentError::invalidArchive},
      {"package over 1 MiB", withPackage(container(), "OEBPS/content.opf", plainOPF + oversized),
       ReaderDocumentError::invalidArchive},
      {"Content.OPF", withPackage(container("OEBPS/Content.OPF"), "OEBPS/Content.OPF", plainOPF),
       ReaderDocumentError::invalidArchive},
  };
  for (const auto& c : cases) {
    const auto package = packageOf(zipBytes(c.entries));
    ASSERT_FALSE(package) << c.what;
    EXPECT_EQ(documentError(package.error()), c.error) << c.what;
  }
  // Declares 300 bytes, delivers more than 1 MiB.
  const auto delivered = packageOf(declaringSize(lying, "META-INF/container.xml", 300));
  ASSERT_FALSE(delivered);
  EXPECT_EQ(documentError(delivered.error()), ReaderDocumentError::fileTooLarge);

  // The container writes the path with backslashes while the entry uses slashes, so the path has
  // to be normalized before the lookup.
  const auto fine = packageOf(zipBytes(withPackage(container("\\OEBPS\\content.opf"), "OEBPS/content.opf", plainOPF)));
  ASSERT_TRUE(fine);
  EXPECT_EQ(fine->packagePath, "OEBPS/content.opf");
}

TEST(EPUBContainer, ABookWithSeveralRenditionsOpensItsDefaultOne) {
  // The rendition prefix is used before its declaration within the same tag. XML allows this, as
  // the order of attributes has no meaning.
  const auto renditions = "<?xml version=\"1.0\"?><container version=\"1.0\" "
                          "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
                          "<rootfile full-path=\"package.opf\" media-type=\"application/oebps-package+xml\"/>"
                          "<rootfile full-path=\"package-braille.opf\" media-type=\"application/oebps-package+xml\" "
                          "rendition:accessMode=\"tactile\" "
                          "xmlns:rendition=\"http://www.idpf.org/vocab/rendition/#\"/></rootfiles></container>";
  // Titles and paths both differ between the two packages, so the checks show which document was
  // read as well as which path was chosen.
  const auto print = package("Print", {{"c", "chapter.xhtml"}}, {"c"});
  const auto braille = package("Braille", {{"c", "chapter-braille.xhtml"}}, {"c"});
  // This local hides the helper function of the same name for the rest of the test.
  const auto opened = packageOf(zipBytes({{"mimetype", "application/epub+zip", false},
                                          {"META-INF/container.xml", renditions},
                                          {"package.opf", print},
                                          {"package-braille.opf", braille}}));
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->packagePath, "package.opf");
  EXPECT_EQ(opened->title, "Print");
}

// One document carries many irregularities at once, so changing a line of it can affect several
// expectations.
TEST(EPUBPackageDocument, TitleManifestAndSpine) {
  const auto opf = R"(<?xml version="1.0"?>
<package xmlns="http://www.idpf.org/2007/opf"><metadata xmlns:dc="http://purl.org/dc/elements/1.1/">
<dc:title>   </dc:title><DC:Title> The <i>Real</i> Title &amp; more </DC:Title><title>Later</title>
<dc:language> </dc:language><dc:language> ja </dc:language><dc:language>en</dc:language></metadata>
<manifest><item id="a" href="a.xhtml"/><item id="b" href="b.xhtml" media-type="application/xhtml+xml"/>
<item id="a" href="a2.xhtml"/><item href="no-id.xhtml"/><opf:item id="c" href="c.png" media-type="image/png"/></manifest>
<spine><itemref idref="b" linear="no"/><itemref idref="zzz"/><itemref/><itemref idref="a"/></spine></package>)";
  const auto package = parseEPUBPackage(opf, "p.opf");
  ASSERT_TRUE(package);
  // The blank first title is skipped and the next one wins over "Later". Element names match in
  // any case and prefix, text inside the nested tag is joined in, the ends are trimmed and &amp;
  // is decoded.
  EXPECT_EQ(package->title, "The Real Title & more");
  EXPECT_EQ(package->language, std::optional<std::string>("ja"));
  // Five items are written. The one without an id is dropped and the second "a" replaces the
  // first, leaving a, b and c.
  EXPECT_EQ(package->manifest.size(), 3u);
  // The later duplicate wins, and a missing media-type reads as an empty string.
  EXPECT_EQ(package->manifest.at("a"), (EPUBPackageManifestItem{"a2.xhtml", ""}));
  EXPECT_EQ(package->manifest.at("c").mediaType, "image/png");
  // The spine keeps its written order, including linear="no" and the id "zzz" that the manifest
  // lacks, so users of the spine must expect failed lookups. Only the itemref without an idref is
  // dropped.
  EXPECT_EQ(package->spine, (std::vector<std::string>{"b", "zzz", "a"}));

  // No usable package comes from an empty manifest, a missing spine or a document cut off before
  // its closing tags.
  EXPECT_FALSE(parseEPUBPackage("<package><manifest/><spine><itemref idref=\"a\"/></spine></package>", "p.opf"));
  EXPECT_FALSE(parseEPUBPackage("<package><manifest><item id=\"a\" href=\"a\"/></manifest></package>", "p.opf"));
  EXPECT_FALSE(parseEPUBPackage("<package><manifest><item id=\"a\" href=\"a\"/></manifest><spine>", "p.opf"));
}

// The spine states the page order; without it the text's first strongly
// directional character decides.
TEST(EPUBPackageDocument, PageProgressionFromTheSpineElseTheText) {
  // Callers pass only the opening spine tag; the rest is added here. A failed parse also yields
  // unstated, so it is the rtl and ltr checks that prove this document parses.
  const auto progression = [](const std::string& spine) {
    const auto package = parseEPUBPackage("<package><manifest><item id=\"a\" href=\"a.xhtml\"/></manifest>" + spine +
                                              "<itemref idref=\"a\"/></spine></package>",
                                          "p.opf");
    return package ? package->pageProgression : ReaderPageProgression::unstated;
  };
  // The value is matched in any case, and "default" counts the same as no attribute.
  EXPECT_EQ(progression("<spine page-progression-direction=\"rtl\">"), ReaderPageProgression::rightToLeft);
  EXPECT_EQ(progression("<spine toc=\"n\" page-progression-direction=\"RTL\">"), ReaderPageProgression::rightToLeft);
  EXPECT_EQ(progression("<spine page-progression-direction=\"ltr\">"), ReaderPageProgression::leftToRight);
  EXPECT_EQ(progression("<spine page-progression-direction=\"default\">"), ReaderPageProgression::unstated);
  EXPECT_EQ(progression("<spine>"), ReaderPageProgression::unstated);

  struct Case {
    const char* what;
    ReaderPageProgression stated;
    std::vector<std::string> chunks;
    bool rightToLeft;
  };
  // Digits, spaces and dashes have no strong direction, so in "1. — פרק" the first Hebrew letter
  // decides, and a chunk without letters passes the question to the next one. In "Title الفصل" the
  // T decides first. A stated direction beats the text either way.
  const Case cases[] = {
      {"Arabic", ReaderPageProgression::unstated, {"\u0627\u0644\u0641\u0635\u0644 1"}, true},
      {"Hebrew after digits and marks", ReaderPageProgression::unstated, {"1. \u2014 \u05E4\u05E8\u05E7"}, true},
      {"Latin before Arabic", ReaderPageProgression::unstated, {"Title \u0627\u0644\u0641\u0635\u0644"}, false},
      {"no letters in the first chunk",
       ReaderPageProgression::unstated,
       {"123 \xEF\xBF\xBC", "\u05E4\u05E8\u05E7"},
       true},
      {"Chinese", ReaderPageProgression::unstated, {"\u7B2C\u4E00\u7AE0"}, false},
      {"empty", ReaderPageProgression::unstated, {}, false},
      {"stated over the text", ReaderPageProgression::leftToRight, {"\u0627\u0644\u0641\u0635\u0644"}, false},
      {"stated for a Latin text", ReaderPageProgression::rightToLeft, {"Manga"}, true},
  };
  for (const auto& c : cases) {
    ReaderDocument document;
    document.pageProgression = c.stated;
    for (const auto& chunk : c.chunks) document.chunks.push_back(chunk);
    EXPECT_EQ(document.readsRightToLeft(), c.rightToLeft) << c.what;
  }
}

// The cover is looked for in steps: an item with the cover-image property, then the item a cover
// meta names by id, then a picture named cover. The first row has both of the first two, and the
// property wins.
TEST(EPUBPackageDocument, TheCoverPictureThePackageNames) {
  // The chapter item and spine are always present, so the document parses whatever the row adds.
  const auto opf = [](const std::string& metadata, const std::string& items) {
    return "<package xmlns=\"http://www.idpf.org/2007/opf\"><metadata>" + metadata + "</metadata><manifest>" +
           "<item id=\"c\" href=\"Text/c.xhtml\" media-type=\"application/xhtml+xml\"/>" + items +
           "</manifest><spine><itemref idref=\"c\"/></spine></package>";
  };
  const std::string front = R"(<item id="front" href="Images/Front.JPG" media-type="image/jpeg"/>)";
  const std::string plate = R"(<item id="plate" href="Images/plate.png" media-type="image/png"/>)";
  struct Case {
    const char* name;
    std::string document;
    std::optional<std::string> path;
  };
  // Properties are a space-separated list, so "nav  cover-image" with two spaces still matches. A
  // lone picture that nothing marks as the cover is not used as a guess.
  const Case cases[] = {
      {"the item marked cover-image",
       opf(R"(<meta name="cover" content="plate"/>)",
           plate +
               R"(<item id="front" href="Images/Front.JPG" media-type="image/jpeg" properties="nav  cover-image"/>)"),
       "OEBPS/Images/Front.JPG"},
      {"the item a meta names", opf(R"(<meta name="cover" content="front"/>)", plate + front),
       "OEBPS/Images/Front.JPG"},
      {"a picture named cover", opf("", plate + R"(<item id="i9" href="../cover.png" media-type="image/png"/>)"),
       "cover.png"},
      {"a drawing is no picture",
       opf(R"(<meta name="cover" content="svg"/>)", R"(<item id="svg" href="c.svg" media-type="image/svg+xml"/>)"),
       std::nullopt},
      {"a meta naming nothing in the manifest", opf(R"(<meta name="cover" content="gone"/>)", plate), std::nullopt},
      {"a cover outside the archive", opf("", R"(<item id="cover" href="/etc/cover.png" media-type="image/png"/>)"),
       std::nullopt},
      {"no cover", opf("", plate), std::nullopt},
  };
  for (const auto& c : cases) {
    // Hrefs resolve against the package's directory: "../cover.png" from OEBPS/ becomes
    // "cover.png", and "Images/Front.JPG" keeps its capitals.
    const auto package = parseEPUBPackage(c.document, "OEBPS/content.opf");
    ASSERT_TRUE(package) << c.name;
    EXPECT_EQ(epubCoverImagePath(*package), c.path) << c.name;
  }
}

// Nine levels of ten references each would turn the title into 10^9 copies of "lol", about 3 GB.
// The parse must fail instead of growing.
TEST(EPUBPackageDocument, EntitiesNeverExpand) {
  std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE package [\n<!ENTITY lol \"lol\">\n";
  for (int k = 1; k <= 9; ++k) {
    // Level 1 refers to the plain lol entity and each later level to the one before it.
    const std::string previous = k == 1 ? "lol" : "lol" + std::to_string(k - 1);
    laughs += "<!ENTITY lol" + std::to_string(k) + " \"";
    for (int r = 0; r < 10; ++r) laughs += "&" + previous + ";";
    laughs += "\">\n";
  }
  laughs += "]>\n<package><metadata><dc:title>&lol9;</dc:title></metadata><manifest><item id=\"a\" href=\"a\"/>"
            "</manifest><spine><itemref idref=\"a\"/></spine></package>";
  EXPECT_FALSE(parseEPUBPackage(laughs, "p.opf"));

  // An entity that points at a local file must fail the parse too, rather than bring the file's
  // text into the title.
  const auto external = "<?xml version=\"1.0\"?>\n<!DOCTYPE package [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]>"
                        "<package><metadata><dc:title>&secret;</dc:title></metadata><manifest><item id=\"a\" "
                        "href=\"a\"/></manifest><spine><itemref idref=\"a\"/></spine></package>";
  EXPECT_FALSE(parseEPUBPackage(external, "p.opf"));

  // Declared but unused entities do no harm; the five predefined ones and character references decode.
  const auto declared = "<?xml version=\"1.0\"?>\n<!DOCTYPE package [<!ENTITY unused \"x\">]>"
                        "<package><metadata><dc:title>A &lt;B&gt; &#x43;</dc:title></metadata><manifest><item "
                        "id=\"a\" href=\"a\"/></manifest><spine><itemref idref=\"a\"/></spine></package>";
  const auto package = parseEPUBPackage(declared, "p.opf");
  ASSERT_TRUE(package);
  EXPECT_EQ(package->title, "A <B> C");
}

// An empty result means the reference names nothing inside the archive: it has a scheme, starts
// with a slash or climbs above the root.
TEST(EPUBPaths, ResolvingReferences) {
  struct Case {
    const char* reference;
    const char* base;
    std::optional<std::string> resolved;
  };
  // "Text/ch%201.xhtml#p3" loses its fragment, has %20 decoded and joins the base's directory,
  // giving "OEBPS/Text/ch 1.xhtml". Backslashes count as slashes, also for leading and ".."
  // checks. A bare fragment leaves just the directory "OEBPS", but an empty reference from a
  // root-level file leaves nothing and fails.
  const Case cases[] = {
      {"https://example.org/ch1.xhtml", "OEBPS/content.opf", std::nullopt},
      {"mailto:someone@example.org", "OEBPS/content.opf", std::nullopt},
      {"/OEBPS/ch1.xhtml", "OEBPS/content.opf", std::nullopt},
      {"../../x.xhtml", "OEBPS/content.opf", std::nullopt},
      {"Text/ch%201.xhtml#p3", "OEBPS/content.opf", "OEBPS/Text/ch 1.xhtml"},
      {"../Images/a.png", "OEBPS/Text/ch1.xhtml", "OEBPS/Images/a.png"},
      {"./a//b/./c.png?x=1", "OEBPS/content.opf", "OEBPS/a/b/c.png"},
      {"a%ZZ.png", "content.opf", "a%ZZ.png"}, // undecodable: kept as written
      {"a\\b.png", "OEBPS/content.opf", "OEBPS/a/b.png"},
      {"..\\..\\x.png", "OEBPS/content.opf", std::nullopt},
      {"\\x.png", "OEBPS/content.opf", std::nullopt},
      {"Text\\..\\c.png", "OEBPS/content.opf", "OEBPS/c.png"},
      {"#only-a-fragment", "OEBPS/content.opf", "OEBPS"},
      {"..", "content.opf", std::nullopt},
      {"", "content.opf", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EPUBDocumentLoader::resolvePath(c.reference, c.base), c.resolved) << c.reference << " from " << c.base;
}

// The title is tried first, then the file name, both trimmed, and last a localized placeholder.
TEST(EPUBPaths, DisplayTitles) {
  EXPECT_EQ(EPUBDocumentLoader::displayTitle("  Book \n", "file"), "Book");
  EXPECT_EQ(EPUBDocumentLoader::displayTitle(" ", " file "), "file");
  EXPECT_EQ(EPUBDocumentLoader::displayTitle(" ", "\n"), AppLanguage::localized("reader.untitledBook"));
  // Without this, the check above would also pass if both sides were empty.
  EXPECT_FALSE(AppLanguage::localized("reader.untitledBook").empty());
  const std::string longTitle(300, 'a');
  EXPECT_EQ(EPUBDocumentLoader::displayTitle(longTitle, ""), std::string(240, 'a'));
  // Each "e" with its accent takes 1 + 2 = 3 bytes. The limit of 240 counts visible characters, so
  // 720 of the 900 bytes remain; a cut by bytes would leave only 80 characters.
  std::string wide;
  for (int k = 0; k < 300; ++k) wide += "e\u0301"; // one character, two scalars
  EXPECT_EQ(EPUBDocumentLoader::displayTitle(wide, ""), wide.substr(0, 240 * 3));
}
