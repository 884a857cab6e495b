// Chapter documents into text: titles, the markup passes, references, image
// placeholders and their budget, the image header reader, and hostile markup.
#include <gtest/gtest.h>

#include <algorithm>
#include <unicode/ucnv.h>

#include "EPUBBookFiles.h"
#include "browser-model/HtmlMarkup.h"
#include "foundation/Base64.h"
#include "language/AppLanguage.h"
#include "reader/formats/epub/EPUBChapterContent.h"
#include "reader/formats/epub/EPUBImageSize.h"
#include "reader/formats/epub/EPUBInlineImages.h"

using namespace reader;
using namespace epubbook;

namespace {

// A std::string rather than a bare literal, so the expected texts below can be joined with + on
// either side of it.
const std::string fffc(objectReplacementCharacter);

// The fallback becomes the title when the markup offers none, so a test that expects the title
// "file" is really checking that no title was found.
EPUBChapterContent convert(const std::string& markup, const std::string& fallback = "file") {
  return epubChapterContent(markup, fallback);
}

// The type is pasted in after "image/", so "svg+xml" works here, while an address of another kind,
// such as text/plain, has to be spelled out by hand.
std::string dataURI(const std::string& type, const std::string& bytes) {
  return "data:image/" + type + ";base64," + foundation::base64Encode(bytes);
}

} // namespace

// Each case is a whole document converted from scratch, so the cases don't depend on their order.
// The expected text is compared in full, which makes stray blank lines and spaces at the ends
// count as failures.
TEST(EPUBChapterText, MarkupPassesInOrder) {
  struct Case {
    const char* what;
    std::string markup;
    std::string text;
  };
  // Each reference is resolved once: "&amp;lt;" must end as the visible text "&lt;" and not go on
  // to become "<". Of the numeric ones, 1F600, 65 and X42 give the emoji, "A" and "B". D800 is
  // half of a surrogate pair, 1114112 is 0x110000 and so one past the last code point, 99999999999
  // does not fit in 32 bits, and "&#x;" has no digits, so these four vanish without a trace.
  const Case cases[] = {
      {"paragraphs", "<body><p>One</p><p>Two</p></body>", "One\n\nTwo"},
      {"line breaks and rules", "<body>a<br/>b<HR class='x'>c</body>", "a\nb\nc"},
      {"removed elements",
       "<body><script>x<y</script><STYLE>p{}</STYLE>kept<noscript>n</noscript>"
       "<template><p>t</p></template></body>",
       "kept"},
      {"inline tags go", "<body><p>a <b>bold</b> <span class=\"s\">word</span></p></body>", "a bold word"},
      {"references", "<body>&ldquo;x&rdquo; &lsquo;y&rsquo; a&mdash;b&ndash;c&hellip; &copy;</body>",
       "\u201Cx\u201D \u2018y\u2019 a\u2014b\u2013c\u2026 \u00A9"},
      {"amp last", "<body>&amp;lt; &lt;p&gt; &quot;q&quot; &apos;</body>", "&lt; <p> \"q\" '"},
      {"no-break spaces merge", "<body>a&nbsp;&nbsp; \t\u00A0b&ensp;&emsp;c</body>", "a b c"},
      {"indents and blank lines", "<body><p>a</p>\n\n   \n<p>  b</p>\n\t\n<div>c</div></body>", "a\n\nb\n\nc"},
      {"numeric references", "<body>&#x1F600;&#65;&#X42;&#xD800;&#1114112;&#99999999999;&#x;</body>",
       "\U0001F600AB"}, // references to no character are left out
      {"long zero padding", "<body>&#x0000000041;&#00000066;</body>", "AB"},
      {"no body: the whole document", "<html><head><title>Head</title></head><p>x</p></html>", "Head\n\nx"},
      {"an unclosed tag takes the rest as its attributes", "<body>a <p b</body>", "a"},
      {"references to NUL are left out", "<body>a&#0;b</body>", "ab"},
      {"a preformatted space before a picture adds no blank line", "&<pre> <img src=l", "&\n\n" + fffc},
  };
  // The case name is streamed into the message because a failing line number would be the same for
  // the whole table. EXPECT lets the remaining cases run after a failure.
  for (const auto& c : cases) EXPECT_EQ(convert(c.markup).text, c.text) << c.what;
}

TEST(EPUBChapterText, StructureKeptAsText) {
  // Four ideographic spaces make one level of indentation, for nested lists as for block quotes.
  // Each line of a quote gets them, also the one that follows a line break inside a paragraph.
  const std::string quote = "\u3000\u3000\u3000\u3000";
  struct Case {
    const char* what;
    std::string markup;
    std::string text;
  };
  // Counting goes on beneath whatever is shown: start 7 gives 7 and 8, value 20 restarts it, and
  // the next item is 21. An item that brings its own number, such as "2) Method", gets no second
  // one but still counts, so "Results" becomes 3. A script is written with raised or lowered
  // characters when they exist for all of it, as in "e⁻¹"; otherwise the mark is spelled out, with
  // parentheses for more than one character, as in "e^(iπ)" and "x_α".
  const Case cases[] = {
      {"source line breaks are spaces", "<body><p>one\n  two\r\nthree</p></body>", "one two three"},
      {"table cells and rows",
       "<body><p>Before</p><table>\n<tr>\n <th>Port</th>\n <th>Ships</th>\n</tr>\n"
       "<tr><td><p>Lisbon</p></td><td><p>12</p></td></tr><tr><td></td><td>3</td></tr></table><p>After</p></body>",
       "Before\n\nPort\tShips\nLisbon\t12\n\t3\n\nAfter"},
      {"an empty first cell", "<p>p</p><table><tr><td></td><td>x</td></tr></table>", "p\n\n\tx"},
      {"row groups", "<table><thead><tr><th>a</th></tr></thead><tbody><tr><td>b</td></tr></tbody></table>", "a\nb"},
      {"bullets", "<body><p>x</p><ul>\n<li>one</li>\n<li><p>two</p></li></ul><p>y</p></body>",
       "x\n\n\u2022 one\n\u2022 two\n\ny"},
      {"numbers from start and value", "<ol start=\"7\"><li>a</li><li>b</li><li value=\"20\">c</li><li>d</li></ol>",
       "7. a\n8. b\n20. c\n21. d"},
      {"a start that is no number", "<ol start=\"x\"><li>a</li><li></li></ol>", "1. a\n2."},
      {"nested lists", "<ul><li>One<ol><li>Sub</li><li>Sub</li></ol></li><li>Two</li></ul>",
       "\u2022 One\n" + quote + "1. Sub\n" + quote + "2. Sub\n\u2022 Two"},
      {"blockquote", "<p>said:</p><blockquote><p>first</p><p>second<br/>line</p></blockquote><p>after</p>",
       "said:\n\n" + quote + "first\n\n" + quote + "second\n" + quote + "line\n\nafter"},
      {"preformatted", "<p>code</p><pre>int a;\n  b();\n</pre>", "code\n\nint a;\n  b();"},
      {"inline formula",
       "<p>so <math><semantics><mrow>\n <mi>x</mi>\n <mo>+</mo>\n <msup><mi>y</mi><mn>2</mn></msup>\n</mrow>"
       "<annotation encoding=\"application/x-tex\">x+y^2</annotation></semantics></math> holds</p>",
       "so x + y² holds"},
      {"display formula", "<p>so<m:math display=\"block\"><m:mi>a</m:mi><m:mtext><p>b</p></m:mtext></m:math>holds</p>",
       "so\nab\nholds"},
      {"ruby readings in parentheses", "<p><ruby>漢<rp>(</rp><rt>kan</rt><rp>)</rp>字\n<rt>ji</rt></ruby>を</p>",
       "漢(kan)字(ji)を"},
      {"sub- and superscripts",
       "<math><msub><mi>R</mi><mi>i</mi></msub> <mo>↔</mo> <msub>\n<mi>R</mi>\n<mi>j</mi></msub>"
       "<mo>,</mo><msubsup><mi>A</mi><mn>12</mn><mn>2</mn></msubsup><mo>,</mo>"
       "<msup><mi>e</mi><mrow><mo>−</mo><mn>1</mn></mrow></msup><mo>,</mo>"
       "<msup><mi>e</mi><mrow><mi>i</mi><mi>π</mi></mrow></msup><mo>,</mo><msub><mi>x</mi><mi>α</mi></msub></math>",
       "Rᵢ ↔ Rⱼ,A₁₂²,e⁻¹,e^(iπ),x_α"},
      {"a switch shows its fallback",
       "<p>a <epub:switch xmlns:epub=\"http://www.idpf.org/2007/ops\"><epub:case required-namespace=\"x\">case"
       "</epub:case><epub:default>fallback</epub:default></epub:switch> b</p>",
       "a fallback b"},
      {"verse line numbers set apart", "<p>im Hofgarten,<span class=\"linenum\">10</span><br/>und</p>",
       "im Hofgarten, 10\nund"},
      {"line number classes in any case", "<p>die da bl\u00FChten,<span class=\"poem lineNum\">12</span><br/>am</p>",
       "die da bl\u00FChten, 12\nam"},
      {"items numbered in their own text",
       "<ol><li>1. Introduction<ol><li>1.1 Scope</li></ol></li><li>2) Method</li><li>Results</li></ol>",
       "1. Introduction\n" + quote + "1.1 Scope\n2) Method\n3. Results"},
      {"lists that hide their markers", "<ol style=\"list-style-type: none\"><li>Preface</li><li>Chapter</li></ol>",
       "Preface\nChapter"},
      {"items numbered in Roman numerals or hiding their own marker",
       "<ol><li>Part<ol class=\"plain\"><li>I. The Rabbi</li><li style=\"list-style-type:none\">Interlude</li>"
       "<li>iii) The Hill</li></ol></li></ol>",
       "1. Part\n" + quote + "I. The Rabbi\n" + quote + "Interlude\n" + quote + "iii) The Hill"},
      {"numbers a style sheet sets apart",
       "<p><span class=\"v\">१</span>नारायणं नमस्कृत्य</p><p>im Hofgarten,<span style=\"float:right\">10</span>"
       "<br/>und</p>",
       "१ नारायणं नमस्कृत्य\n\nim Hofgarten, 10\nund"},
      {"footnote references stay with their word",
       "<p>word<sup><a class=\"noteref\" href=\"#n1\">1</a></sup> and<a class=\"fn\">2</a> 3<span>4</span></p>",
       "word1 and2 34"},
      {"positioned SVG text lines",
       "<svg><text><tspan x=\"10\" y=\"20\">Milano 2005.</tspan><tspan x=\"10\" y=\"40\">Fratelli Treves</tspan>"
       "<tspan dx=\"5\">editori</tspan></text></svg>",
       "Milano 2005.\nFratelli Treves editori"},
      {"edge images", "<p><img src=\"a.png\"/>caption</p><p>end <img src=\"b.png\"/> <img src=\"c.png\"/></p>",
       fffc + "\ncaption\n\nend\n" + fffc + " " + fffc},
  };
  for (const auto& c : cases) EXPECT_EQ(convert(c.markup).text, c.text) << c.what;
  // The text keeps a ruby reading in parentheses, but a title leaves it out, so headings stay
  // short in a list of chapters.
  EXPECT_EQ(convert("<h1><ruby>漢<rt>kan</rt></ruby>字</h1>").title, "漢字");
}

// Large and deep structure converts in linear time without deep recursion.
TEST(EPUBChapterText, LargeTablesAndDeepFormulas) {
  // A table of 100 rows with 100 cells each, large enough for work that grows with the square of
  // the cell count to show up as a slow test.
  std::string table = "<body><table>";
  for (int row = 0; row < 100; ++row) {
    table += "<tr>";
    for (int cell = 0; cell < 100; ++cell) table += "<td>c</td>";
    table += "</tr>";
  }
  const auto text = convert(table + "</table></body>").text;
  // Tabs stand between cells and line breaks between rows, with none at the ends: 100 rows of 99
  // tabs make 9900, and 100 rows need 99 breaks.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\t'), 9900);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 99);

  // The rows are opened a thousand times and not closed. The exact text is left open here; what
  // must hold is that an inline formula brings no line break into its paragraph, however deep it
  // goes.
  std::string formula = "<body><p>f <math>";
  for (int i = 0; i < 1000; ++i) formula += "<mrow><mi>x</mi>";
  EXPECT_EQ(convert(formula + "</math> end</p></body>").text.find('\n'), std::string::npos);

  // Lists and quotes alternate, so the indentation grows with the depth. Just the start is
  // compared, because the levels beyond the parser's limit are cut off.
  std::string lists = "<body>";
  for (int i = 0; i < 1000; ++i) lists += "<ul><li>a<blockquote>";
  EXPECT_TRUE(convert(lists).text.starts_with("\u2022 a"));
}

TEST(EPUBChapterText, TheParserReadsWhatTheMarkupMeans) {
  // Keeps the test source in UTF-8 and makes the GBK bytes at run time through ICU.
  const auto gbk = [](const std::string& utf8) {
    UErrorCode status = U_ZERO_ERROR;
    // GBK takes at most two bytes for a character, so twice the UTF-8 length is more than enough,
    // and the extra 8 leave room for the terminator even when the input is empty.
    std::string out(utf8.size() * 2 + 8, '\0');
    const auto n = ucnv_convert("GBK", "UTF-8", out.data(), static_cast<int32_t>(out.size()), utf8.data(),
                                static_cast<int32_t>(utf8.size()), &status);
    // ucnv_convert returns the length without the terminator, so this drops the unused tail. Left
    // in, the NUL bytes would become part of the markup.
    out.resize(static_cast<std::size_t>(n));
    return out;
  };
  struct Case {
    const char* what;
    std::string markup;
    std::string text;
    // Matches the default fallback of convert, so a case names a title just when the markup is
    // meant to supply one.
    std::string title = "file";
  };
  // The Shift_JIS case holds bytes that are valid UTF-8, and that outweighs the declaration. In
  // the entity case both names stay in the text as written, so neither the file address nor the
  // harmless word is put in their place. In the last case the h1 holds nothing but a script, so
  // the title moves on to the h2.
  const Case cases[] = {
      {"every named entity", "<body>&eacute;&frac12;&euro;&Omega;&hearts;&apos;&unknown;</body>",
       "\u00E9\u00BD\u20AC\u03A9\u2665'&unknown;"},
      {"comments go, CDATA is text", "<body>a<!-- <p>not</p> -->b<![CDATA[ <i>&amp;</i> ]]>c</body>",
       "ab <i>&amp;</i> c"},
      {"declared GBK",
       gbk("<?xml version=\"1.0\" encoding=\"GBK\"?><html><head><title>第一章</title></head>"
           "<body><p>他走在路上，看着远方的山。</p></body></html>"),
       "他走在路上，看着远方的山。", "第一章"},
      {"meta charset", gbk("<html><head><meta charset=gb2312></head><body><p>风起云涌</p></body></html>"), "风起云涌"},
      {"a declaration that is wrong about UTF-8",
       "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><body><p>caf\xC3\xA9</p></body>", "caf\u00E9"},
      {"a declared entity never expands",
       "<!DOCTYPE html [<!ENTITY secret SYSTEM \"file:///etc/passwd\"><!ENTITY word \"WORD\">]>"
       "<body><p>&secret;&word;</p></body>",
       "&secret;&word;"},
      {"script text is no title", "<h1><script>x</script></h1><h2>Real</h2><body>t</body>", "Real\n\nt", "Real"},
  };
  for (const auto& c : cases) {
    const auto content = convert(c.markup);
    EXPECT_EQ(content.text, c.text) << c.what;
    EXPECT_EQ(content.title, c.title) << c.what;
  }
  // The name comes back as the markup spells it, from single quotes here and from inside a content
  // attribute in the next check. Mapping it to a converter is left to the caller.
  EXPECT_EQ(epubDeclaredEncoding("<?xml version='1.0' encoding='GBK'?>"), "GBK");
  EXPECT_EQ(epubDeclaredEncoding("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Big5\">"), "Big5");
  // The declaration itself is well formed; its distance from the start is what rules it out. The
  // test fixes no exact limit, just that 2000 bytes is beyond it.
  EXPECT_EQ(epubDeclaredEncoding(std::string(2000, ' ') + "<meta charset=gbk>"), std::nullopt); // too far in
  EXPECT_EQ(epubDeclaredEncoding("<p>no declaration</p>"), std::nullopt);
}

TEST(EPUBChapterText, HostileTreesAreBounded) {
  // The parser follows 256 levels (each level it follows makes every end tag
  // look through all open ones): what lies deeper is left out, nothing before it.
  std::string nested;
  // Far more levels than the parser follows, and none of them is closed. The same string is used
  // again below for the end tags.
  for (int i = 0; i < 100'000; ++i) nested += "<div>";
  EXPECT_EQ(convert("<body><p>before</p>" + nested + "deep").text, "before");
  std::string shallow;
  // With the document's own outer elements, 200 levels still lie under the limit of 256, so the
  // innermost text survives and starts a paragraph of its own.
  for (int i = 0; i < 200; ++i) shallow += "<div>";
  EXPECT_EQ(convert("<body><p>before</p>" + shallow + "deep").text, "before\n\ndeep");
  std::string closing;
  // None of these end tags matches an open element, so each is the worst case for a search through
  // the open ones. The text "end" still lies inside the unclosed divs, past the limit, which is
  // why the expected text is empty.
  for (int i = 0; i < 200'000; ++i) closing += "</span>";
  EXPECT_EQ(convert("<body>" + nested + closing + "end").text, "");

  // Every attribute of a tag is compared with all before it: past the limit they are left out.
  std::string flood = "<body><p";
  // Each value holds a quoted ">". Dropping the surplus attributes must not take that character
  // for the end of the tag, or the rest of the flood would spill into the text before "after".
  for (int i = 0; flood.size() < 2'000'000; ++i) flood += " a" + std::to_string(i) + "=\"x>\"";
  const auto flooded = convert(flood + ">after</p></body>");
  EXPECT_EQ(flooded.text, "after");
  // The lambda is called on the spot to build five attributes more than the limit, with src behind
  // them all, so src must be among those left out.
  const auto prepared = ostrel::html::preparedMarkup("<img " + [] {
    std::string many;
    for (std::size_t i = 0; i < ostrel::html::maximumAttributesPerTag + 5; ++i)
      many += "a" + std::to_string(i) + "='1' ";
    return many;
  }() + "src=x>");
  EXPECT_EQ(prepared.find("src=x"), std::string::npos);
  // Counting starts at a0, so a99 is the hundredth attribute and the last one kept. These two
  // literals assume a limit of 100 and have to change together with maximumAttributesPerTag.
  EXPECT_NE(prepared.find("a99='1'"), std::string::npos);
  EXPECT_EQ(prepared.find("a100='1'"), std::string::npos);
}

TEST(EPUBChapterText, TitlesComeFromTheFirstUsefulElement) {
  // The order shown by these lines is first h1, h2, head title, the given fallback, and at last
  // the localized name for an untitled book. A heading of blanks counts as missing, and inline
  // tags within a title are dropped.
  EXPECT_EQ(convert("<h1>  </h1><h2>Second <i>level</i></h2><title>T</title>").title, "Second level");
  EXPECT_EQ(convert("<head><title>From &amp; head</title></head><body><h1>Main</h1></body>").title, "Main");
  EXPECT_EQ(convert("<title>T</title><body><h1></h1><h1>later</h1></body>").title, "T"); // only the first h1
  EXPECT_EQ(convert("<body><p>none</p></body>", "chapter-3").title, "chapter-3");
  EXPECT_EQ(convert("<body><p>none</p></body>", "").title, AppLanguage::localized("reader.untitledBook"));
  // 300 letters are cut to 240. The letters are ASCII, so the check says nothing about how a cut
  // falls inside a longer character.
  EXPECT_EQ(convert("<h1>" + std::string(300, 'x') + "</h1>").title.size(), 240u);
}

TEST(EPUBChapterText, BytesDecodeAsUTF8ThenUTF16ThenLatin1) {
  // The length is passed because the literal is full of NUL bytes, at which the plain constructor
  // would stop. Eight characters of two bytes make 16, and the byte order mark adds 2.
  const auto utf16le = std::string("\xFF\xFE<\0b\0>\0\xE9\0<\0/\0b\0>\0", 18);
  const auto utf16be = std::string("\xFE\xFF\0<\0b\0>\0\xE9\0<\0/\0b\0>", 18);
  const auto utf16noMark = std::string("<\0b\0>\0\xE9\0<\0/\0b\0>\0", 16);
  EXPECT_EQ(decodeEPUBMarkup("\xEF\xBB\xBF<p>\xC3\xA9</p>"), "<p>\u00E9</p>");
  EXPECT_EQ(decodeEPUBMarkup(utf16le), "<b>\u00E9</b>");
  EXPECT_EQ(decodeEPUBMarkup(utf16be), "<b>\u00E9</b>");
  // Without a mark, UTF-16 is tried as little-endian. In the last case below, the units read that
  // way are D800 and E941, a high surrogate without its partner, so the four bytes become four
  // Latin-1 characters. Two of those need two bytes in UTF-8, hence the 6.
  EXPECT_EQ(decodeEPUBMarkup(utf16noMark), "<b>\u00E9</b>");
  // Odd length: not UTF-16 either, so Latin-1.
  EXPECT_EQ(decodeEPUBMarkup("<p>caf\xE9</p>"), "<p>caf\u00E9</p>");
  // An unpaired surrogate in even-length data: Latin-1 too.
  EXPECT_EQ(decodeEPUBMarkup(std::string("\x00\xD8\x41\xE9", 4)), std::string("\0\u00D8A\u00E9", 6));
}

TEST(EPUBChapterText, ImageTagsBecomePlaceholdersWithTheirSources) {
  const auto content =
      convert("<body><p>before<img alt=\" A &amp; B \" src=\"../img/a.png\"/>after</p>"
              "<svg><image xlink:href='b.gif' width='2'/></svg>"
              "<IMG data-src=c.jpg alt=plain>"
              "<img alt=\"only alt\"><img src=\"  \" alt=\"blank\">"
              "<img src=\"\" data-src=\"d.webp\"><img  src = \"e&amp;f.png\" src=\"second.png\"></body>");
  // Seven image tags give five references. The one without a source and the one with a blank
  // source leave neither a placeholder nor their alternative text, so placeholders and references
  // stay equal in number.
  ASSERT_EQ(content.imageReferences.size(), 5u);
  EXPECT_EQ(content.imageReferences[0], (EPUBChapterImageReference{"../img/a.png", "A & B"}));
  EXPECT_EQ(content.imageReferences[1], (EPUBChapterImageReference{"b.gif", ""}));
  EXPECT_EQ(content.imageReferences[2], (EPUBChapterImageReference{"c.jpg", "plain"}));
  // An empty src does not block the search: data-src is used instead. When src itself appears
  // twice, as in the next check, the first one wins and its "&amp;" is resolved.
  EXPECT_EQ(content.imageReferences[3].source, "d.webp");
  EXPECT_EQ(content.imageReferences[4].source, "e&f.png");
  // Inline between words; on its own line at a paragraph's edge.
  EXPECT_EQ(content.text, "before" + fffc + "after\n\n" + fffc + "\n" + fffc + "\n" + fffc + "\n" + fffc);

  const auto longAlt = convert("<body><img src='a.png' alt='" + std::string(600, 'y') + "'></body>");
  ASSERT_EQ(longAlt.imageReferences.size(), 1u);
  // The label is cut from 600 to 500 characters; the picture itself is unaffected.
  EXPECT_EQ(longAlt.imageReferences[0].accessibilityLabel, std::string(500, 'y'));
}

TEST(EPUBChapterText, HostileMarkupStillConverts) {
  std::string unclosed;
  while (unclosed.size() < 2'097'152) unclosed += "<p";
  // No "<p" is ever closed, so two megabytes form one broken tag after the word "start". The text
  // before it must survive.
  const auto content = convert("<body>start " + unclosed);
  EXPECT_TRUE(content.text.starts_with("start")) << content.text.substr(0, 40);

  std::string headings;
  while (headings.size() < 2'097'152) headings += "<h1><body><script>";
  // The first script element stays open and takes in everything after it, the later headings
  // included. That leaves the h1 without text, so the title falls back.
  const auto open = convert(headings + "tail</h1");
  EXPECT_EQ(open.title, "file");
  EXPECT_TRUE(open.imageReferences.empty());

  std::string images;
  while (images.size() < 2'097'152) images += "<img src=\"a.png\" alt=\"x\">";
  // One tag is 25 bytes, and the loop stops at the first size that is not below the limit.
  // 2,097,152 / 25 is 83,886 with a remainder, so one more tag is added, and each of the 83,887
  // must yield a reference.
  EXPECT_EQ(convert("<body>" + images + "</body>").imageReferences.size(), 2'097'152u / 25 + 1);
}

TEST(EPUBImageHeaders, TypesAndSizesReadWithoutDecoding) {
  struct Case {
    const char* what;
    std::string data;
    // No value stands for any refusal, whether the format is not read, the data is cut short or
    // the size is out of bounds.
    std::optional<EPUBImageHeader> size;
  };
  // Two limits are probed. A side may be 16384 but not 16385, and the area may be 8192 × 8192 =
  // 67,108,864 pixels. 9000 × 9000 is refused for its 81,000,000 pixels although both sides are
  // allowed. The huge sides make sure that multiplying them cannot wrap round into an accepted
  // area. The PNG cut at 20 bytes ends between its width and its height.
  const Case cases[] = {
      {"png", pngHeader(3, 2), EPUBImageHeader{EPUBImageType::png, 3, 2}},
      {"gif", gifImage(5, 7), EPUBImageHeader{EPUBImageType::gif, 5, 7}},
      {"jpeg", jpegHeader(640, 480), EPUBImageHeader{EPUBImageType::jpeg, 640, 480}},
      {"webp lossy", webpLossy(30, 20), EPUBImageHeader{EPUBImageType::webp, 30, 20}},
      {"webp lossless", webpLossless(16384, 1), EPUBImageHeader{EPUBImageType::webp, 16384, 1}},
      {"webp extended", webpExtended(8192, 8192), EPUBImageHeader{EPUBImageType::webp, 8192, 8192}},
      {"too wide", pngHeader(16385, 10), std::nullopt},
      {"too many pixels", pngHeader(9000, 9000), std::nullopt},
      {"area at the limit", pngHeader(8192, 8192), EPUBImageHeader{EPUBImageType::png, 8192, 8192}},
      {"zero height", gifImage(4, 0), std::nullopt},
      {"huge sides", pngHeader(0xFFFFFFFF, 0xFFFFFFFF), std::nullopt},
      {"svg", svgImage(), std::nullopt},
      {"truncated png", pngHeader(3, 2).substr(0, 20), std::nullopt},
      {"jpeg without frame", jpegHeader(1, 1).substr(0, 20) + "\xFF\xD9", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(epubImagePixelSize(c.data), c.size) << c.what;
}

// Any number of pictures is shown; the bytes held with the book stay within
// its budget.
TEST(EPUBInlineImages, BudgetRefusalsAndAlternativeText) {
  const auto png = pngHeader(4, 4);
  std::vector<EPUBChapterImageReference> references;
  std::string text;
  for (int k = 0; k < 60; ++k) {
    references.push_back({dataURI("png", png), "alt" + std::to_string(k)});
    text += fffc;
  }
  // The budget is passed by reference and goes on adding up over calls, so each scenario starts
  // with one of its own.
  EPUBImageBudget budget;
  // With an empty index and a null archive, data: addresses are the one kind of source that can
  // load here.
  const EPUBEntryIndex none;
  const auto attached = attachEPUBImages(text, references, "OEBPS/c.xhtml", nullptr, none, budget);
  ASSERT_EQ(attached.images.size(), 60u);
  EXPECT_EQ(attached.text, text);
  // An embedded picture has no path in the archive, so its id is the chapter's path with a number
  // that counts from 1.
  EXPECT_EQ(attached.images[0].id, "OEBPS/c.xhtml#embedded-1");
  EXPECT_EQ(attached.images[59].id, "OEBPS/c.xhtml#embedded-60");
  EXPECT_EQ(attached.images[0].accessibilityLabel, "alt0");
  EXPECT_EQ(attached.images[0].pixelWidth, 4);
  EXPECT_EQ(attached.images[59].bytes(), png);
  EXPECT_EQ(budget.imageBytes, 60 * static_cast<std::int64_t>(png.size()));

  // The byte budget: 5 MiB images fill 20 MiB after four.
  EPUBImageBudget bytes;
  // Padded to exactly 5 MiB, the largest picture accepted. The image header reader looks at the
  // start, so the zero bytes behind it do no harm.
  const auto large = pngHeader(10, 10) + std::string(5'242'880 - pngHeader(10, 10).size(), '\0');
  const auto over = large + "x";
  const std::vector<EPUBChapterImageReference> sized{
      {dataURI("png", large), "1"}, {dataURI("png", over), "too big"}, {dataURI("png", large), "2"},
      {dataURI("png", large), "3"}, {dataURI("png", large), "4"},      {dataURI("png", png), "no room"},
  };
  // The picture one byte over the limit is refused without using any budget, so four full ones
  // still fit: 4 × 5,242,880 = 20,971,520. After that not even the tiny picture has room, and its
  // alternative text appears instead.
  const auto filled = attachEPUBImages(fffc + fffc + fffc + fffc + fffc + fffc, sized, "c", nullptr, none, bytes);
  EXPECT_EQ(filled.images.size(), 4u);
  EXPECT_EQ(filled.text, fffc + "too big" + fffc + fffc + fffc + "no room");
  EXPECT_EQ(bytes.imageBytes, 20'971'520);
}

TEST(EPUBInlineImages, SourcesThatDoNotLoad) {
  const EPUBEntryIndex none;
  struct Case {
    const char* what;
    std::string source;
    bool shown;
  };
  // The declared type and the bytes must both fit: real PNG data under text/plain is refused, and
  // so is SVG under its proper type. The scheme, type and "base64" are matched in any case.
  const Case cases[] = {
      {"base64", dataURI("gif", gifImage(1, 1)), true},
      {"upper-case scheme", "DATA:IMAGE/GIF;BASE64," + foundation::base64Encode(gifImage(1, 1)), true},
      {"bad base64", "data:image/png;base64,iVBOR*w0K", false},
      {"no comma", "data:image/png;base64", false},
      {"not an image", "data:text/plain;base64," + foundation::base64Encode(pngHeader(1, 1)), false},
      {"svg", dataURI("svg+xml", svgImage()), false},
      {"a relative path without an archive", "a.png", false},
  };
  for (const auto& c : cases) {
    EPUBImageBudget budget;
    const auto attached = attachEPUBImages(fffc, {{c.source, "[alt]"}}, "c.xhtml", nullptr, none, budget);
    EXPECT_EQ(attached.images.size(), c.shown ? 1u : 0u) << c.what;
    EXPECT_EQ(attached.text, c.shown ? fffc : "[alt]") << c.what;
  }
  // Without ";base64" the data is percent-decoded into bytes, NUL and high
  // bytes included: an SVG that way is still refused, a GIF is read.
  EPUBImageBudget budget;
  // The refused picture has an empty alternative text, so nothing at all remains in place of its
  // placeholder.
  const auto percent = attachEPUBImages(fffc, {{"data:image/svg+xml,%3Csvg%3E", ""}}, "c", nullptr, none, budget);
  EXPECT_EQ(percent.text, "");
  // The subtype "x" names no known format, yet the data loads, so "image/" is enough and the
  // subtype need not match the bytes.
  const auto plain = loadEPUBImageData("data:image/x,GIF89a%01%02%03%04", 1, "c", nullptr, none);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->data, std::string("GIF89a\x01\x02\x03\x04"));
  const auto binary = loadEPUBImageData("data:image/gif,GIF89a%01%00%FF%80", 1, "c", nullptr, none);
  ASSERT_TRUE(binary);
  // The explicit length of 10 keeps the comparison going past the NUL in the middle.
  EXPECT_EQ(binary->data, std::string("GIF89a\x01\0\xff\x80", 10));
}

TEST(EPUBInlineImages, PlaceholdersAndChunksStayInStep) {
  const EPUBEntryIndex none;
  EPUBImageBudget budget;
  // A literal U+FFFC takes the reference of the next image; an extra one is dropped.
  const auto source = dataURI("png", pngHeader(2, 2));
  // Placeholders and references are paired by order alone. The third placeholder finds no
  // reference left and is removed, while the letter after it stays.
  const auto attached = attachEPUBImages("a" + fffc + "b" + fffc + "c" + fffc, {{source, "1"}, {source, "2"}}, "c",
                                         nullptr, none, budget);
  EXPECT_EQ(attached.text, "a" + fffc + "b" + fffc + "c");
  EXPECT_EQ(attached.images.size(), 2u);

  // Alternative text that stands in for a refused image brings no placeholder of its own.
  const auto refused =
      attachEPUBImages(fffc + fffc, {{"missing.png", "x" + fffc + "y"}, {source, "2"}}, "c", nullptr, none, budget);
  // The placeholder inside "x…y" is stripped first; otherwise the text would hold two placeholders
  // for one picture, and each later picture would move to the wrong place.
  EXPECT_EQ(refused.text, "xy" + fffc);
  EXPECT_EQ(refused.images.size(), 1u);

  const std::vector<ReaderInlineImage> images{{"a", "", 1, 1, ""}, {"b", "", 1, 1, ""}, {"c", "", 1, 1, ""}};
  // The chunks hold 2, 0 and 2 placeholders for three images. Images are dealt out in order, and a
  // chunk without placeholders still gets an empty list, so the result can be indexed by chunk.
  const auto lists = epubImagesByChunk({fffc + "x" + fffc, "none", fffc + fffc}, images);
  ASSERT_EQ(lists.size(), 3u);
  EXPECT_EQ(lists[0].size(), 2u);
  EXPECT_TRUE(lists[1].empty());
  ASSERT_EQ(lists[2].size(), 1u); // the list runs out
  EXPECT_EQ(lists[2][0].id, "c");
}
