// Cutting texts into pieces, judging and joining translations, and the two services' requests and replies.
#include "translation/WebTranslationReplies.h"
#include "translation/WebTranslationText.h"

#include <gtest/gtest.h>

namespace {

// The count is in copies of the unit, not bytes, so a unit may be a multi-byte character or a
// whole cluster.
std::string repeated(std::string_view unit, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += unit;
  return text;
}

using Pieces = std::vector<std::string>;

} // namespace

TEST(TranslationChunks, TextsUpToTheLimitStayWholeAndUntrimmed) {
  // 1 + 1198 + 1 is exactly 1200, the largest text that stays whole. Its outer spaces survive
  // because trimming belongs to cutting, and nothing is cut.
  const auto text = " " + repeated("a", 1198) + " ";
  EXPECT_EQ(translationChunks(text, 1200), Pieces{text});
  // Empty text gives one empty piece, not an empty list.
  EXPECT_EQ(translationChunks("", 1200), Pieces{""});
}

TEST(TranslationChunks, CutsAtTheLastBreakOfEachWindow) {
  struct Case {
    const char* name;
    std::string text;
    Pieces expected;
  };
  // Each window holds 1200 characters. A break that is white space is dropped, while a punctuation
  // mark stays at the end of its piece. In the row with two breaks, the full stop is character 501
  // and the space character 1002; both lie in the window, so the later one is used and the first
  // piece has 1001 characters. With no break at all the cut falls at 1200 exactly.
  const Case cases[] = {
      {"no break: hard cut", repeated("a", 1300), {repeated("a", 1200), repeated("a", 100)}},
      {"one over the limit", repeated("a", 1201), {repeated("a", 1200), "a"}},
      {"space dropped", repeated("a", 1000) + " " + repeated("b", 300), {repeated("a", 1000), repeated("b", 300)}},
      {"mark kept",
       repeated("字", 1000) + "。" + repeated("文", 300),
       {repeated("字", 1000) + "。", repeated("文", 300)}},
      {"last break wins over an earlier mark",
       repeated("a", 500) + "." + repeated("b", 500) + " " + repeated("c", 300),
       {repeated("a", 500) + "." + repeated("b", 500), repeated("c", 300)}},
      {"white space after the cut skipped",
       repeated("a", 1000) + "\n \t " + repeated("b", 300),
       {repeated("a", 1000), repeated("b", 300)}},
      {"ideographic space",
       repeated("a", 1000) + "\u3000" + repeated("b", 300),
       {repeated("a", 1000), repeated("b", 300)}},
  };
  for (const auto& c : cases) EXPECT_EQ(translationChunks(c.text, 1200), c.expected) << c.name;
}

TEST(TranslationChunks, ACutDropsNothingButWhiteSpace) {
  // A space followed by a character that extends it is one cluster that is not all white space.
  struct Extender {
    const char* name;
    std::string text;
  };
  const Extender extenders[] = {
      {"zero-width non-joiner", "\u200c"}, {"zero-width joiner", "\u200d"},  {"emoji modifier", "\U0001F3FD"},
      {"combining acute", "\u0301"},       {"variation selector", "\ufe0f"},
  };
  for (const auto& e : extenders) {
    // The space and its extender count as one character and offer no break, so the cut is a hard
    // one: 1000 + 1 + 199 makes 1200, leaving 101 of the 300 b's.
    const auto alone = repeated("a", 1000) + " " + e.text + repeated("b", 300);
    EXPECT_EQ(translationChunks(alone, 1200),
              (Pieces{repeated("a", 1000) + " " + e.text + repeated("b", 199), repeated("b", 101)}))
        << e.name << ": no place to cut";
    // The text has 500 + 1 + 499 + 1 + 300 = 1301 characters and must be cut. The plain space at
    // 501 is the only usable break, and the remaining 800 characters fit in one piece.
    const auto withEarlierSpace = repeated("a", 500) + " " + repeated("a", 499) + " " + e.text + repeated("b", 300);
    EXPECT_EQ(translationChunks(withEarlierSpace, 1200),
              (Pieces{repeated("a", 500), repeated("a", 499) + " " + e.text + repeated("b", 300)}))
        << e.name << ": the plain space before it is the cut";
    // The first space stands alone and is the cut. The second forms a cluster with the extender,
    // yet only the space is skipped, so skipping after a cut works by code point rather than by
    // cluster.
    const auto afterTheCut = repeated("a", 1000) + "  " + e.text + repeated("b", 300);
    EXPECT_EQ(translationChunks(afterTheCut, 1200), (Pieces{repeated("a", 1000), e.text + repeated("b", 300)}))
        << e.name << ": white space after a cut goes, the extender stays";
  }
  // Persian text with non-joiners after spaces, cut in small windows.
  const std::string persian = "\u0645\u06cc \u200c\u062e\u0648\u0627\u0647\u0645 \u200c\u0628\u0631\u0648\u0645 ";
  std::string joined;
  for (const auto& piece : translationChunks(repeated(persian, 40), 16)) joined += piece;
  std::size_t nonJoiners = 0;
  // Each of the 40 copies holds two non-joiners, hence 80. The spaces dropped at cuts make
  // comparing the joined text with the source useless, so the characters that must survive are
  // counted instead.
  for (auto at = joined.find("\u200c"); at != std::string::npos; at = joined.find("\u200c", at + 1)) ++nonJoiners;
  EXPECT_EQ(nonJoiners, 80u);
}

TEST(TranslationChunks, CountsUserPerceivedCharactersNotBytesOrCodePoints) {
  const std::string accented = "e\u0301";       // one character, two code points
  const std::string family = "👩\u200d👩\u200d👧"; // one character, five code points
  // That is 1200 characters but 2400 code points, so a limit counted in code points or bytes would
  // split it.
  EXPECT_EQ(translationChunks(repeated(accented, 1200), 1200).size(), 1u);
  EXPECT_EQ(translationChunks(repeated(family, 1200), 1200).size(), 1u);
  EXPECT_EQ(translationChunks(repeated(accented, 1201), 1200), (Pieces{repeated(accented, 1200), accented}));
  // As one character, CR LF plus 1199 letters makes exactly 1200; counted as two it would be 1201
  // and give a second piece.
  EXPECT_EQ(translationChunks("\r\n" + repeated("a", 1199), 1200).size(), 1u); // CR LF is one character
  // A piece is never cut inside a character.
  const auto mixed = repeated("ab" + family + "字", 700);
  std::string joined;
  for (const auto& piece : translationChunks(mixed, 1200)) joined += piece;
  EXPECT_EQ(joined, mixed);
}

TEST(TranslationText, UsableTranslationsAreNotEmptyAndNotTheSourceAgain) {
  struct Case {
    const char* translation;
    const char* source;
    bool usable;
  };
  // Both texts are trimmed and case-folded before they are compared. The folding is the full
  // Unicode one: ß becomes ss, so "STRASSE" counts as the source again, and Cyrillic letters fold
  // as well.
  const Case cases[] = {
      {"Hallo", "Hello", true},    {"", "Hello", false},         {" \n ", "Hello", false}, {"hello", "Hello", false},
      {" HELLO ", "hello", false}, {"STRASSE", "straße", false}, {"Ёлка", "ёлка", false},  {"猫", "cat", true},
  };
  for (const auto& c : cases) EXPECT_EQ(isUsableTranslation(c.translation, c.source), c.usable) << c.translation;
}

TEST(TranslationText, ChineseAndJapaneseJoinWithoutSpaces) {
  EXPECT_EQ(joinTranslatedPieces({"一。", "二"}, "ja"), "一。二");
  EXPECT_EQ(joinTranslatedPieces({"一", "二"}, "zh-TW"), "一二");
  // Pieces are trimmed before they are joined, so "zwei " loses its final space and the separator
  // is a single one.
  EXPECT_EQ(joinTranslatedPieces({"eins.", "zwei "}, "de"), "eins. zwei");
  // Blank pieces add no separator either; otherwise this would give a lone space.
  EXPECT_EQ(joinTranslatedPieces({" ", ""}, "fr"), "");
}

TEST(TranslationRequests, WebTranslateAddressCarriesTheFixedQueryAndEncodesThePiece) {
  WebTranslationServices services;
  // Only scheme, host and port of the base are used; its path and query are replaced by the fixed
  // ones.
  services.webTranslateBase = "https://translate.test:8443/ignored?x=1";
  const auto address = webTranslateAddress(services, "a+b & c=d #e", "zh-CN");
  ASSERT_TRUE(address);
  // The piece has to be encoded in full: a raw & or # would end the q item early, and a raw +
  // could be read back as a space.
  EXPECT_EQ(*address, "https://translate.test:8443/translate_a/single?dj=1&sl=auto&tl=zh-CN&ie=UTF-8&oe=UTF-8"
                      "&client=at&dt=t&otf=2&q=a%2Bb%20%26%20c%3Dd%20%23e");
  // Anything but a well-formed https base gives no address at all, so a piece of the page's text
  // is not sent over plain http.
  services.webTranslateBase = "http://translate.test";
  EXPECT_FALSE(webTranslateAddress(services, "x", "en"));
  services.webTranslateBase = "not an address";
  EXPECT_FALSE(webTranslateAddress(services, "x", "en"));
}

TEST(TranslationRequests, WebTranslateHeadersComeFromTheSettings) {
  WebTranslationServices services;
  services.webTranslateBase = "https://translate.test:8443/path";
  // Without a stored referer, the header is the origin of the service base with its path cut down
  // to "/". The user agent setting does not appear in this list.
  EXPECT_EQ(webTranslateHeaders(services), (runtime::HttpHeaders{{"Referer", "https://translate.test:8443/"}}));
  services.webTranslateReferer = "https://elsewhere.test/";
  EXPECT_EQ(webTranslateHeaders(services), (runtime::HttpHeaders{{"Referer", "https://elsewhere.test/"}}));
}

TEST(TranslationRequests, TranslationMemoryAsksFromAFixedSourceLanguage) {
  WebTranslationServices services;
  services.translationMemoryBase = "https://memory.test";
  // The language pair is source, bar, target, with the bar encoded as %7C. The source is named
  // outright, zh-CN here and en below, whereas the other service is sent sl=auto. 猫 is encoded as
  // its three UTF-8 bytes.
  EXPECT_EQ(translationMemoryAddress(services, "猫", "en"), "https://memory.test/get?q=%E7%8C%AB&langpair=zh-CN%7Cen");
  EXPECT_EQ(translationMemoryAddress(services, "cat", "fr"), "https://memory.test/get?q=cat&langpair=en%7Cfr");
}

TEST(TranslationReplies, WebTranslateRepliesTable) {
  using E = WebTranslationClientError;
  struct Case {
    const char* body;
    WebTranslationResult expected;
  };
  // Two reply shapes are read. In the object form, entries without "trans" are skipped, so A and C
  // join to "AC", but an entry that is not an object spoils the reply. In the array form, the
  // first string of each segment is taken, and empty or non-text segments are skipped. Valid JSON
  // without usable text is invalidResponse; text that is not JSON is malformedReply. Markup comes
  // through as plain characters, so whoever shows it must treat it as text.
  const Case cases[] = {
      {R"({"sentences":[{"trans":"A"},{"orig":"x"},{"trans":"C"}]})", "AC"},
      {R"([[["Hallo ","Hello"],["Welt","World"],[],[3]],null,"en"])", "Hallo Welt"},
      {R"({"sentences":[{"trans":"A"},"B"]})", std::unexpected(E::invalidResponse)},
      {R"({"sentences":[]})", std::unexpected(E::invalidResponse)},
      {R"({"sentences":{"trans":"A"}})", std::unexpected(E::invalidResponse)},
      {R"({"other":1})", std::unexpected(E::invalidResponse)},
      {R"(["text"])", std::unexpected(E::invalidResponse)},
      {R"([])", std::unexpected(E::invalidResponse)},
      {R"("text")", std::unexpected(E::invalidResponse)},
      {R"({"sentences":[{"trans":""}]})", std::unexpected(E::invalidResponse)},
      {R"({"sentences":)", std::unexpected(E::malformedReply)},
      {R"({"sentences":[{"trans":"<img src=x onerror=alert(1)>"}]})", "<img src=x onerror=alert(1)>"},
  };
  for (const auto& c : cases) EXPECT_EQ(parseWebTranslateReply(c.body), c.expected) << c.body;
}

TEST(TranslationReplies, TranslationMemoryRepliesTable) {
  using E = WebTranslationClientError;
  struct Case {
    const char* body;
    WebTranslationResult expected;
  };
  // The text must be a non-empty string at exactly this path: a number is not converted, and the
  // same object wrapped in an array is refused. An HTML page in place of JSON is malformedReply,
  // not invalidResponse.
  const Case cases[] = {
      {R"({"responseData":{"translatedText":"Bonjour"},"responseStatus":200})", "Bonjour"},
      {R"({"responseData":{"translatedText":""}})", std::unexpected(E::invalidResponse)},
      {R"({"responseData":{"translatedText":5}})", std::unexpected(E::invalidResponse)},
      {R"({"responseData":"Bonjour"})", std::unexpected(E::invalidResponse)},
      {R"([{"responseData":{"translatedText":"x"}}])", std::unexpected(E::invalidResponse)},
      {R"(<html>)", std::unexpected(E::malformedReply)},
  };
  for (const auto& c : cases) EXPECT_EQ(parseTranslationMemoryReply(c.body), c.expected) << c.body;
}
