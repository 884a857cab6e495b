// GCC 12 reports false bounds errors for inlined std::string concatenation.
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#include "LanguageSamples.h"
#include "reader/formats/LanguageLegacyEncoding.h"
#include "reader/formats/ReaderDocument.h"
#include "reader/formats/TextEncodingDetection.h"

#include <gtest/gtest.h>

#include <glib.h>
#include <iconv.h>
#include <unicode/ucnv.h>

namespace {

using reader::ReaderDocument;
using reader::ReaderDocumentError;
using Encoding = ReaderDocument::TextEncoding;

// Turns a UTF-8 literal into the bytes of a legacy or UTF-16 file through ICU, a second converter
// beside iconv. A failed conversion is recorded as a test failure here, and the test goes on.
std::string encodeAs(const char* encoding, std::string_view utf8) {
  UErrorCode status = U_ZERO_ERROR;
  // Four output bytes for each input byte cover even ASCII going to UTF-32; the extra 16 leave
  // room for short inputs.
  std::string out(utf8.size() * 4 + 16, '\0');
  const int32_t n = ucnv_convert(encoding, "UTF-8", out.data(), static_cast<int32_t>(out.size()), utf8.data(),
                                 static_cast<int32_t>(utf8.size()), &status);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// iconv's reading of bytes from one encoding into another; none when it refuses them.
std::optional<std::string> iconvConverted(std::string_view from, std::string_view to, std::string_view bytes) {
  // iconv_open needs null-terminated names, which a string_view does not promise, hence the
  // copies.
  const iconv_t descriptor = iconv_open(std::string(to).c_str(), std::string(from).c_str());
  if (descriptor == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(bytes.size() * 4 + 16, '\0');
  // iconv takes a non-const input pointer but only reads through it.
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  // The second call, with no input, flushes what the converter still holds back, such as a last
  // base letter waiting for a combining mark or a return to the initial shift state. Without it
  // the end of the text could be lost. It runs only if the first call succeeded.
  const bool converted = iconv(descriptor, &in, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) &&
                         iconv(descriptor, nullptr, nullptr, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
  // Closed before the result is looked at, so that a refused input doesn't leak the descriptor.
  iconv_close(descriptor);
  if (!converted) return std::nullopt;
  // outLeft is the unused room: "Мир" is 6 bytes, gets 40 bytes of room, leaves 37 in windows-1251
  // and so shrinks to 3.
  out.resize(out.size() - outLeft);
  return out;
}

// Brings text to NFC, so that e followed by a combining acute equals é. Comparisons need this
// where a legacy encoding stores accents as separate marks and the two decoders may differ in
// joining them.
std::string composed(std::string_view text) {
  gchar* normalized = g_utf8_normalize(text.data(), static_cast<gssize>(text.size()), G_NORMALIZE_NFC);
  // GLib returns null for invalid UTF-8; the result is then empty and won't match a real sample.
  std::string out = normalized ? normalized : "";
  g_free(normalized);
  return out;
}

TEST(TextDecoding, CandidateEncodingsFollowTheByteOrderMark) {
  EXPECT_EQ(ReaderDocument::candidateEncodings("\xFF\xFE"
                                               "a\0",
                                               "en"),
            std::vector{Encoding::utf16LittleEndian});
  EXPECT_EQ(ReaderDocument::candidateEncodings("\xFE\xFF\0a", "en"), std::vector{Encoding::utf16BigEndian});
  // The UTF-32 little-endian mark FF FE 00 00 begins with the UTF-16 one, so the longer mark has
  // to be tested first. The explicit length 8 keeps the zero bytes in the string.
  EXPECT_EQ(ReaderDocument::candidateEncodings(std::string("\xFF\xFE\0\0a\0\0\0", 8), "en"),
            std::vector{Encoding::utf32LittleEndian});
  EXPECT_EQ(ReaderDocument::candidateEncodings(std::string("\0\0\xFE\xFF\0\0\0a", 8), "en"),
            std::vector{Encoding::utf32BigEndian});
  // What is tried when there is no mark. ISO-8859-1 gives a character for every byte, so an
  // encoding placed after it could never be reached through a failed conversion.
  const std::vector others{Encoding::utf8, Encoding::windows1252, Encoding::gb18030, Encoding::big5,
                           Encoding::isoLatin1};
  EXPECT_EQ(ReaderDocument::candidateEncodings("", "en"), others);
  // Half of a mark is not a mark.
  EXPECT_EQ(ReaderDocument::candidateEncodings("\xFF", "en"), others);
  EXPECT_EQ(ReaderDocument::candidateEncodings("ab", "fr"), others);
  // The language's own legacy encoding comes before the fixed order.
  EXPECT_EQ(ReaderDocument::candidateEncodings("ab", "ru")[1], Encoding{"windows-1251"});
  // GB 18030 is already in the fixed order; for this language it moves ahead of windows-1252
  // instead.
  EXPECT_EQ(ReaderDocument::candidateEncodings("ab", "zh-Hans")[1], Encoding::gb18030);
}

// Every sample in every encoding its language's books are saved in reads as
// iconv reads it, whatever the reader's language: the detectors decide.
TEST(TextDecoding, EverySampleReadsAsIconvReadsIt) {
  for (const auto& sample : readertest::languageSamples()) {
    for (const auto encoding : sample.encodings) {
      SCOPED_TRACE(std::string(sample.language) + " in " + std::string(encoding));
      const auto bytes = iconvConverted("UTF-8", encoding, sample.text);
      ASSERT_TRUE(bytes.has_value());
      // The expected text is the bytes read back, not the sample itself, so both sides start from
      // the same bytes even if the encoding stores letters in another form.
      const auto expected = iconvConverted(encoding, "UTF-8", *bytes);
      ASSERT_TRUE(expected.has_value());
      // One Western and two East Asian reader languages: for nearly any sample at least one of
      // them points to the wrong encoding, and the reading must still be the same.
      for (const char* language : {"en", "zh-Hans", "ja"}) {
        const auto text = ReaderDocument::decodeText(*bytes, language);
        ASSERT_TRUE(text.has_value()) << language;
        EXPECT_EQ(composed(*text), composed(*expected)) << language;
      }
    }
  }
  // Unicode with a byte order mark.
  const auto sampleIn = [](std::string_view language) {
    for (const auto& sample : readertest::languageSamples())
      if (sample.language == language) return sample.text;
    return std::string_view();
  };
  const auto russian = sampleIn("Russian");
  const auto japanese = sampleIn("Japanese");
  for (const auto encoding : {"UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE"}) {
    for (const auto text : {russian, japanese}) {
      SCOPED_TRACE(encoding);
      // iconv writes no mark for names that state the byte order, so U+FEFF is put in front and
      // encoded along with the text.
      const auto bytes = iconvConverted("UTF-8", encoding, std::string("\uFEFF") + std::string(text));
      ASSERT_TRUE(bytes.has_value());
      // The comparison is with the text alone, so the mark must be gone after decoding.
      EXPECT_EQ(ReaderDocument::decodeText(*bytes, "en").value(), text);
    }
  }
}

// Too short for the detectors to be sure: the reader's language picks.
TEST(TextDecoding, ShortTextsReadInTheLanguagesLegacyEncoding) {
  struct Case {
    const char* language;
    const char* encoding;
    std::string text;
  };
  // The tags come in several shapes on purpose: bare, with a region, as a POSIX locale with a
  // charset suffix, and with a script. "Мир" shows why a language is needed: its windows-1251
  // bytes CC E8 F0 are just as valid in windows-1252, where they read "Ìèð".
  const Case cases[] = {
      {"pl", "WINDOWS-1250", "Łódź"},    {"cs-CZ", "WINDOWS-1250", "Věž"},
      {"ru", "WINDOWS-1251", "Мир"},     {"uk_UA.UTF-8", "WINDOWS-1251", "Київ"},
      {"el", "WINDOWS-1253", "Όχι"},     {"tr", "WINDOWS-1254", "Işık"},
      {"he", "WINDOWS-1255", "שלום"},    {"ar", "WINDOWS-1256", "سلام"},
      {"lt", "WINDOWS-1257", "Ąžuolas"}, {"th", "CP874", "ไทย"},
      {"ja", "SHIFT_JIS", "春"},         {"ko", "EUC-KR", "봄"},
      {"zh-Hant", "BIG5", "春天"},       {"zh-TW", "BIG5", "春天"},
      {"zh-Hans", "GB18030", "春天"},    {"en", "WINDOWS-1252", "Café “crème”"},
      {"fr", "WINDOWS-1252", "L’œuf"},   {"de", "WINDOWS-1252", "Öl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.text);
    const auto bytes = iconvConverted("UTF-8", c.encoding, c.text);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(ReaderDocument::decodeText(*bytes, c.language).value(), c.text);
  }
  EXPECT_EQ(reader::legacyEncodingForLanguage("vi"), "windows-1258");
  // The script decides before the region: Hans gives GB18030 although the region is HK.
  EXPECT_EQ(reader::legacyEncodingForLanguage("zh-Hans-HK"), "GB18030");
  // An empty tag, like a language with no entry of its own, falls back to the Western encoding.
  EXPECT_EQ(reader::legacyEncodingForLanguage(""), "windows-1252");
  EXPECT_EQ(reader::legacyEncodingForLanguage("pt-BR"), "windows-1252");
}

// A note, a poem, a subtitle: two or three letters beyond ASCII are enough
// for the text's own encoding, whatever the reader's language, and a short
// Western text stays Western.
TEST(TextDecoding, ShortTextsReadInTheirOwnEncoding) {
  struct Case {
    std::vector<const char*> encodings;
    std::string text;
  };
  // Lists shared by several rows. They may name an encoding that lacks a letter of some row,
  // because the loop below skips such pairs.
  const std::vector<const char*> centralEuropean{"WINDOWS-1250", "ISO-8859-2", "ISO-8859-16", "IBM852",
                                                 "MAC-CENTRALEUROPE"};
  const std::vector<const char*> baltic{"ISO-8859-13", "ISO-8859-4", "WINDOWS-1257", "MAC-CENTRALEUROPE"};
  const std::vector<const char*> western{"WINDOWS-1252", "ISO-8859-1"};
  // Rows with their own shorter list narrow the choice. "L’été" names windows-1252 alone, since
  // the curly apostrophe has no byte in ISO-8859-1.
  const Case cases[] = {
      {centralEuropean, "Kad je stari Matej došao u selo, svi su izašli pred kuće."},
      {centralEuropean, "Djeca su trčala za njim i pitala ga odakle dolazi, a on se samo smješkao."},
      {centralEuropean, "Noću je grad bio tih, a u luci su čekali brodovi."},
      {centralEuropean, "Naveče je sjeo kraj ognjišta i zapalio lulu."},
      {baltic, "Vaikai sekdavo paskui ją su pintinėmis."},
      {baltic, "Niekas nenorėjo, kad ta vasara baigtųsi."},
      {baltic, "Grįžę namo, jie valydavo grybus."},
      {baltic, "Močiutė kasdien eidavo grybauti."},
      {baltic, "Vakare visa šeima valgydavo karštą sriubą."},
      {centralEuropean, "Stary rybak wyciągnął łódź na brzeg."},
      {{"WINDOWS-1250", "ISO-8859-2", "IBM852"}, "Stari Jože je sedel pred hišo."},
      {{"ISO-8859-16"}, "Copiii dormeau încă, iar în curte cocoșul cânta."},
      {western, "Il était une fois, dans un château près de la forêt."},
      {western, "Der alte Müller wohnte am Rand des Dorfes."},
      {western, "Die Straße war naß und kalt."},
      {western, "¿Qué tal la pesca, abuelo?"},
      {{"WINDOWS-1252"}, "L’été, ils dînaient sous le tilleul."},
      {western, "Måns gick hem över ängen."},
      {western, "Kære Søren, tak for brevet."},
  };
  for (const auto& c : cases) {
    for (const char* encoding : c.encodings) {
      const auto bytes = iconvConverted("UTF-8", encoding, c.text);
      // iconvConverted also returns none for an encoding name iconv doesn't know, so such a pair
      // is skipped too.
      if (!bytes) continue; // a letter the encoding lacks (đ in Mac Central European, ė in IBM852)
      // Neither language has a Central European or Baltic legacy encoding, so those rows can pass
      // only by recognising the text itself.
      for (const char* language : {"en", "zh-Hans"}) {
        SCOPED_TRACE(c.text + " in " + encoding + ", reader in " + language);
        EXPECT_EQ(ReaderDocument::decodeText(*bytes, language).value(), c.text);
      }
    }
  }
}

// Western text with curly quotes and ligatures beside accents stays Western,
// and bytes 0x80 to 0x9F read as windows-1252 punctuation, never as controls.
TEST(TextDecoding, WesternPunctuationBesideAccentsStaysWestern) {
  // In windows-1252 ’ is 0x92, — is 0x97 and œ is 0x9C. ISO-8859-1 has control characters at these
  // places, so the two readings differ even though the accented letters agree.
  const std::string french = "Chapitre deux\nL’œuvre qu’à l’été il écrivit : « Où est l’œuf ? » — personne ne sut "
                             "répondre, ni Zoé, ni Chloé, ni l’abbé qu’on appela à l’aube.";
  for (const char* language : {"en", "fr", "zh-Hans"})
    EXPECT_EQ(ReaderDocument::decodeText(iconvConverted("UTF-8", "WINDOWS-1252", french).value(), language).value(),
              french);
  // The detector itself must name windows-1252; it isn't enough that a later fallback would repair
  // the reading.
  const auto latin1Named = reader::detectedLegacyEncoding(iconvConverted("UTF-8", "WINDOWS-1252", french).value());
  EXPECT_EQ(latin1Named, "windows-1252");
}

// Odd data: never a crash, a hang or a wrong size; some reading or a typed error.
TEST(TextDecoding, HostileDataForTheDetectors) {
  // One byte gives the detector nothing to judge, so the language's encoding reads it below: 0x80
  // is € in windows-1252.
  EXPECT_EQ(reader::detectedLegacyEncoding("\x80"), std::nullopt);
  EXPECT_EQ(ReaderDocument::decodeText("\x80", "en").value(), "€");
  // 0x81 is unassigned in windows-1252 and an incomplete character in GB 18030 and Big5.
  // ISO-8859-1 does map it, but to a control character, which fails the readability check.
  EXPECT_EQ(ReaderDocument::decodeText("\x81", "en").error(), ReaderDocumentError::noReadableText);
  // Valid in several encodings at once: one of their readings, the same each time.
  const std::string several = "\xC4\xE3\xBA\xC3 \xC4\xE3\xBA\xC3 \xB4\xBA\xCC\xEC";
  // In GB 18030 the bytes read 你好 你好 春天. The test doesn't demand that reading, only that there is
  // one and that a second call repeats it.
  const auto first = ReaderDocument::decodeText(several, "en");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(ReaderDocument::decodeText(several, "en"), first);
  // Escapes without an ISO 2022 text behind them, and one cut short: control characters in any reading.
  EXPECT_EQ(ReaderDocument::decodeText("plain \x1B$B text", "en").error(), ReaderDocumentError::noReadableText);
  EXPECT_EQ(ReaderDocument::decodeText("\x1B$", "ja").error(), ReaderDocumentError::noReadableText);
  // Zeros: no detector answer, and too large to decode.
  const std::string zeros(50 * 1024 * 1024, '\0');
  EXPECT_EQ(reader::detectedLegacyEncoding(zeros), std::nullopt);
  EXPECT_EQ(ReaderDocument::decodeText(zeros, "en").error(), ReaderDocumentError::fileTooLarge);
  // One mebibyte of the same zeros is under the size limit, so it gets as far as the readability
  // check and fails there with a different error.
  EXPECT_EQ(ReaderDocument::decodeText(std::string_view(zeros).substr(0, 1 << 20), "en").error(),
            ReaderDocumentError::noReadableText);
}

TEST(TextDecoding, RealLanguageSamplesDecodeExactly) {
  struct Case {
    const char* encoding;
    std::string text;
    // Put in front of the encoded bytes as it is; empty for a file without a mark.
    std::string prefix; // a byte order mark
  };
  // Shared by the GB18030 row and the UTF-16 rows, so the same text must come out of different
  // bytes, with and without a mark.
  const std::string chinese =
      "第一章 春天来了\n小明早上起床，推开窗户，看见院子里的桃花都开了。他高兴地跑到外面，对妈妈说："
      "“妈妈，你看，花开得多么漂亮啊！”妈妈笑着点点头，说今天我们一起去公园散步吧。";
  const Case cases[] = {
      {"GB18030", chinese, ""},
      {"Big5",
       "第一章 春天來了\n小明早上起床，推開窗戶，看見院子裡的桃花都開了。他高興地跑到外面，對媽媽說："
       "「媽媽，你看，花開得多麼漂亮啊！」媽媽笑著點點頭，說今天我們一起去公園散步吧。",
       ""},
      {"Shift_JIS",
       "第一章\n吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所で"
       "ニャーニャー泣いていた事だけは記憶している。",
       ""},
      {"EUC-KR",
       "제1장 봄이 왔다\n아침에 일어나 창문을 열어 보니 마당의 꽃들이 활짝 피어 있었다. 그는 기뻐서 밖으로 뛰어나가 "
       "어머니에게 말했다. 어머니, 꽃이 정말 예뻐요!",
       ""},
      {"windows-1251",
       "Глава первая\nВсе счастливые семьи похожи друг на друга, каждая несчастливая семья несчастлива по-своему. "
       "Всё смешалось в доме Облонских.",
       ""},
      {"ISO-8859-1",
       "Erstes Kapitel\nAls Gregor Samsa eines Morgens aus unruhigen Träumen erwachte, fand er sich in seinem Bett zu "
       "einem ungeheueren Ungeziefer verwandelt. Er lag auf seinem panzerartig harten Rücken.",
       ""},
      {"ISO-8859-1",
       "Chapitre premier\nIl était une fois, dans un château près de la forêt, une jeune fille très curieuse qui "
       "rêvait d'aventures. Elle s'appelait Hélène.",
       ""},
      {"UTF-16LE", chinese, "\xFF\xFE"},
      {"UTF-16BE", chinese, "\xFE\xFF"},
      {"UTF-16LE", chinese, ""},
      {"UTF-16BE", chinese, ""},
      {"UTF-16LE", "Chapter One\nIt was a bright cold day in April, and the clocks were striking thirteen.", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.encoding) + (c.prefix.empty() ? "" : " with mark"));
    // encodeAs adds no mark for UTF-16LE and UTF-16BE, so only the prefix can supply one, and the
    // rows without it test recognition from the text alone. The language stays "en", which is of
    // no help to the Asian and Cyrillic rows.
    const auto text = ReaderDocument::decodeText(c.prefix + encodeAs(c.encoding, c.text), "en");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, c.text);
  }
}

TEST(TextDecoding, TheDetectorIsAskedOnlyForLegacyTextAndOnlyBelievedWhenSure) {
  EXPECT_EQ(reader::detectedLegacyEncoding(""), std::nullopt);
  EXPECT_EQ(reader::detectedLegacyEncoding("\xE9"), std::nullopt);
  EXPECT_EQ(reader::detectedLegacyEncoding("plain ASCII text\n"), std::nullopt);
  // The result none leaves the choice to the reader's language, as the short texts above rely on.
  EXPECT_EQ(reader::detectedLegacyEncoding(encodeAs("Big5", "春天")), std::nullopt); // too short to tell
  EXPECT_EQ(reader::detectedLegacyEncoding(std::string(50 * 1024 * 1024, '\0')), std::nullopt);
  // Only the start is looked at: what follows does not change the answer.
  const std::string big5 = encodeAs("Big5", "第一章 春天來了\n小明早上起床，推開窗戶，看見院子裡的桃花都開了。\n");
  std::string long5;
  while (long5.size() < 2 * reader::encodingDetectionSampleBytes) long5 += big5;
  // The text is at least twice the detection sample, built from whole lines, so the sample holds
  // nothing but Big5.
  EXPECT_EQ(reader::detectedLegacyEncoding(long5), "Big5");
  // The added 0xFF bytes are not valid Big5. They start well past the sample, so the answer must
  // stay the same.
  EXPECT_EQ(reader::detectedLegacyEncoding(long5 + std::string(1 << 20, '\xFF')), "Big5");
  EXPECT_EQ(ReaderDocument::decodeText(std::string(50 * 1024 * 1024, '\0'), "en").error(),
            ReaderDocumentError::fileTooLarge);
  // The detector gave no answer for this byte above; the windows-1252 fallback for English still
  // reads it.
  EXPECT_EQ(ReaderDocument::decodeText("\xE9", "en").value(), "é");
}

TEST(TextDecoding, CleansLineBreaksAndMarks) {
  struct Case {
    std::string data;
    std::string text;
  };
  // CR LF and a lone CR both become LF. Line breaks at either end go, including U+2028 (E2 80 A8)
  // and U+0085 (C2 85), but the indent of the first line stays. The UTF-8 mark is dropped, while
  // tab and form feed are kept.
  const Case cases[] = {
      {"a\r\nb\rc", "a\nb\nc"},
      {"\n\n  first line\nlast\n\n\r\n", "  first line\nlast"},
      {"\xEF\xBB\xBFhello", "hello"},
      {"\xE2\x80\xA8text\xC2\x85", "text"},
      {"tab\there\fand", "tab\there\fand"},
  };
  for (const auto& c : cases) {
    const auto text = ReaderDocument::decodeText(c.data);
    ASSERT_TRUE(text.has_value()) << c.data;
    EXPECT_EQ(*text, c.text);
  }
}

TEST(TextDecoding, TriesEncodingsInOrder) {
  const std::string chinese = "第一章 风起\n他走在路上，看着远方的山。";
  EXPECT_EQ(ReaderDocument::decodeText(encodeAs("GBK", chinese), "en").value(), chinese);
  // 𠀀 lies outside the Basic Multilingual Plane and takes four bytes in GB 18030, so this covers
  // the long form beside the two-byte one.
  EXPECT_EQ(ReaderDocument::decodeText(encodeAs("GB18030", "𠀀 and 中文"), "en").value(), "𠀀 and 中文");
  // Bytes that are neither UTF-8 nor GB 18030 nor Big5 end in Latin-1.
  EXPECT_EQ(ReaderDocument::decodeText("caf\xE9 \xFF", "en").value(), "café ÿ");
  // EF BB BF is U+FEFF in UTF-8; converted to UTF-16LE it becomes the mark FF FE, and in the
  // big-endian line below FE FF.
  const std::string utf16 = encodeAs("UTF-16LE", "\xEF\xBB\xBFLine one\r\nLine two");
  EXPECT_EQ(ReaderDocument::decodeText(utf16, "en").value(), "Line one\nLine two");
  EXPECT_EQ(ReaderDocument::decodeText(encodeAs("UTF-16BE", "\xEF\xBB\xBF中文"), "en").value(), "中文");
}

// A mark leaves a single candidate encoding, so a failed conversion must end in an error. A
// single-byte fallback would otherwise turn the broken data into wrong letters. The literals are
// split because an a or b right after a hex escape would be read as another hex digit, and the
// lengths 5 and 8 keep the zero bytes.
TEST(TextDecoding, Utf16WithMarkNeverFallsBackToOtherEncodings) {
  // Odd length: the last character is cut, so UTF-16 fails and nothing else is tried.
  EXPECT_EQ(ReaderDocument::decodeText(std::string("\xFF\xFE"
                                                   "a\0b",
                                                   5))
                .error(),
            ReaderDocumentError::noReadableText);
  // Only the mark.
  EXPECT_EQ(ReaderDocument::decodeText("\xFF\xFE").error(), ReaderDocumentError::noReadableText);
  EXPECT_EQ(ReaderDocument::decodeText("\xFE\xFF").error(), ReaderDocumentError::noReadableText);
  // An unpaired surrogate is not text.
  EXPECT_EQ(ReaderDocument::decodeText(std::string("\xFF\xFE"
                                                   "a\0\x00\xD8"
                                                   "b\0",
                                                   8))
                .error(),
            ReaderDocumentError::noReadableText);
}

TEST(TextDecoding, EmptyOrBlankDataIsUnreadable) {
  // The last item is UTF-16 with a mark, holding a line feed and another U+FEFF. Like the plain
  // line breaks, it has nothing left once breaks and marks are removed.
  for (const std::string& data :
       {std::string(), std::string("\r\n\r\n\r\n"), std::string("\n"), std::string("\xFF\xFE\n\0\xFF\xFE", 6)})
    EXPECT_EQ(ReaderDocument::decodeText(data).error(), ReaderDocumentError::noReadableText);
}

TEST(TextDecoding, ReadabilityThresholdIsTwoPercent) {
  // One zero-width joiner (category Cf) in every 50 scalars is exactly 2 %: rejected.
  auto withJoinerEvery = [](std::size_t period) {
    // 5,000 scalars with a joiner at the end of each period: a period of 50 gives 100 joiners,
    // exactly 2 %, and 51 gives 98, or 1.96 %, which still passes.
    std::string text;
    for (std::size_t i = 0; i < 5000; ++i) text += (i % period == period - 1) ? "\u200D" : "a";
    return text;
  };
  EXPECT_FALSE(ReaderDocument::isReadableText(withJoinerEvery(50)));
  EXPECT_TRUE(ReaderDocument::isReadableText(withJoinerEvery(51)));
  // Only the first 8,192 scalars count.
  std::string late(8192, 'a');
  // Over the whole string these 1,000 control characters would be about 11 %, far above the
  // threshold, so the text passes only because counting stops before them.
  late += std::string(1000, '\x01');
  EXPECT_TRUE(ReaderDocument::isReadableText(late));
  EXPECT_FALSE(ReaderDocument::isReadableText(""));
  // Tab, line breaks and form feed are control characters too, but must not count against the
  // text.
  EXPECT_TRUE(ReaderDocument::isReadableText("a\tb\r\n\fc"));
  // One control character in two scalars is 50 %.
  EXPECT_FALSE(ReaderDocument::isReadableText("a\x01"));
}

// Valid UTF-8 is read as UTF-8 whatever share of zero-width characters it has: Persian and Thai write
// them between words, and windows-1252 would read every one as three letters.
TEST(TextDecoding, ValidUtf8WithManyZeroWidthCharactersStaysUtf8) {
  std::string text;
  // Each round is 20 scalars, 4 of them zero-width, so the share is about 20 %, ten times the
  // general threshold.
  for (int i = 0; i < 400; ++i) text += "Caf\u00e9\u200Bna\u00efve\u200Cr\u00e9sum\u00e9\u200D\u2060 ";
  text += "fin";
  // The two checks must disagree on this text: the general one refuses it, the one for valid UTF-8
  // accepts it, and decodeText has to follow the second.
  EXPECT_FALSE(ReaderDocument::isReadableText(text));
  EXPECT_TRUE(ReaderDocument::isReadableUtf8Text(text));
  EXPECT_EQ(ReaderDocument::decodeText(text, "en").value_or(""), text);
  // The milder check still refuses control characters, even though these bytes are valid UTF-8.
  EXPECT_FALSE(ReaderDocument::isReadableUtf8Text(std::string(100, '\x01')));
}

TEST(TextDecoding, NulHeavyBinaryIsUnreadable) {
  std::string binary;
  // Every tenth byte is zero, 2,000 in all, five times the 2 % threshold.
  for (int i = 0; i < 20000; ++i) binary += (i % 10 == 0) ? '\0' : static_cast<char>('A' + i % 26);
  // With UTF-8 ruled out, the fallback encodings have their turn, and the zeros must make those
  // readings fail as well.
  binary[1] = static_cast<char>(0xFF); // not UTF-8
  EXPECT_EQ(ReaderDocument::decodeText(binary).error(), ReaderDocumentError::noReadableText);
}

// The repeated line is 62 bytes long in UTF-8 and mixes characters of one, three and four bytes.
// Cuts at a regular power-of-two distance therefore fall at changing places, including inside
// characters, and must not damage them.
TEST(TextDecoding, LargeDataConvertsInPiecesExactlyAsAWhole) {
  std::string utf8;
  while (utf8.size() < 6 * 1024 * 1024) utf8 += "第一章 风起\r\n他走在路上，看着远方的山。𠀀\n";
  const std::string expectedText = [&] {
    std::string t;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
      // Dropping every CR is enough here, because each one in this text stands before an LF.
      if (utf8[i] == '\r') continue;
      t += utf8[i];
    }
    while (!t.empty() && t.back() == '\n') t.pop_back();
    return t;
  }();
  EXPECT_EQ(ReaderDocument::decodeText(utf8).value(), expectedText);
  const std::string gb = encodeAs("GB18030", utf8);
  EXPECT_EQ(ReaderDocument::decodeText(gb).value(), expectedText);
  // One bad byte near the end rules out UTF-8 and GB 18030 for the whole data.
  std::string badUtf8 = utf8;
  // The text ends with the four bytes of 𠀀 and a line feed, so the third byte from the end is
  // inside that character, in UTF-8 and in GB 18030 alike.
  badUtf8[badUtf8.size() - 3] = static_cast<char>(0xFF);
  const auto fromBadUtf8 = ReaderDocument::decodeText(badUtf8);
  // Another encoding may still read the data, or none. What must not happen is that the good
  // pieces before the bad byte are kept: the first 9 bytes, three characters, would then be "第一章".
  EXPECT_TRUE(!fromBadUtf8 || fromBadUtf8->substr(0, 9) != "第一章");
  std::string badGb = gb;
  badGb[badGb.size() - 3] = static_cast<char>(0xFF);
  const auto fromBadGb = ReaderDocument::decodeText(badGb);
  EXPECT_TRUE(!fromBadGb || fromBadGb->substr(0, 9) != "第一章");
}

TEST(TextDecoding, SizeLimitIsExactlyTheLimit) {
  std::string data(ReaderDocument::maximumTextBytes, 'a');
  const auto decoded = ReaderDocument::decodeText(data);
  ASSERT_TRUE(decoded.has_value());
  // At the limit nothing is cut off: ASCII without line breaks comes back with the same size.
  EXPECT_EQ(decoded->size(), ReaderDocument::maximumTextBytes);
  data.push_back('a');
  EXPECT_EQ(ReaderDocument::decodeText(data).error(), ReaderDocumentError::fileTooLarge);
}

// Central and Eastern European and Vietnamese texts in each legacy encoding
// they are saved in read in that encoding, whatever the reader's language;
// Western ones stay Western. Romanian cedillas (ş ţ) and commas (ș ț) count
// as the same letters: windows-1250 and ISO-8859-2 have only the former.
TEST(TextDecoding, EuropeanAndVietnameseLegacyTextsReadInTheirEncoding) {
  // `language` only labels a failure; it is not passed to decodeText.
  struct Case {
    const char* language;
    std::vector<const char*> encodings;
    std::string text;
  };
  const Case cases[] = {
      {"Croatian",
       {"WINDOWS-1250", "ISO-8859-2", "IBM852", "MAC-CENTRALEUROPE", "ISO-8859-16"},
       "Drugo poglavlje\nKad je stari Matej došao u selo, svi su izašli pred kuće. Nosio je torbu punu  "
       "knjiga i štap od hrastovine. Djeca su trčala za njim i pitala ga odakle dolazi, a on se samo  "
       "smješkao. Navečer je sjeo kraj ognjišta, zapalio lulu i počeo pričati o dalekim zemljama, o moru  "
       "koje nikad ne miruje i o ljudima čija se imena više ne pamte. Žene su slušale šuteći, a muškarci su  "
       "kimali glavom. Činilo se da je noć duža nego inače, i nitko nije želio otići kući prije nego što  "
       "priča završi."},
      {"Polish",
       {"WINDOWS-1250", "ISO-8859-2", "IBM852", "MAC-CENTRALEUROPE", "ISO-8859-16", "ISO-8859-13"},
       "Rozdział drugi\nNad jeziorem unosiła się gęsta mgła, a w oddali słychać było dzwony kościoła. Stary  "
       "rybak wyciągnął łódź na brzeg i usiadł na pniu, żeby odpocząć. Jego wnuczka przyniosła mu kubek  "
       "gorącej herbaty i kawałek chleba z miodem. Dziękuję, kochanie, powiedział cicho. Opowiedział jej  "
       "potem o czasach, gdy jezioro było pełne ryb, a ludzie przyjeżdżali tu z całej okolicy. Dziewczynka  "
       "słuchała z zachwytem, choć znała tę historię na pamięć. Gdy słońce zaszło, wrócili razem do chaty,  "
       "gdzie czekała już ciepła zupa."},
      {"Romanian",
       {"ISO-8859-16", "WINDOWS-1250", "ISO-8859-2"},
       "Capitolul al doilea\nÎn dimineața aceea, bunica s-a trezit devreme și a pus de mămăligă. Copiii  "
       "dormeau încă, iar în curte cocoșul cânta de zor. Pe masă erau brânză proaspătă, ouă fierte și o  "
       "cană de lapte. Când soarele a răsărit peste dealuri, tata a înhămat caii la căruță și a plecat spre  "
       "târg. Acolo urma să vândă grâul și să cumpere câteva lucruri de trebuință pentru casă. Mama i-a  "
       "spus să nu întârzie, fiindcă seara veneau oaspeți din satul vecin și trebuia să fie totul pregătit."},
      {"Slovenian",
       {"WINDOWS-1250", "ISO-8859-2", "IBM852", "ISO-8859-4"},
       "Drugo poglavje\nTisto jesen je bilo v vasi veliko dela. Kmetje so pobirali krompir, žene so sušile  "
       "sadje, otroci pa so pasli krave na bližnjem travniku. Stari Jože je sedel pred hišo in rezljal  "
       "žlico iz lipovega lesa. Vsakemu, ki je šel mimo, je povedal kakšno šalo ali zgodbo iz mladosti.  "
       "Zvečer so se sosedje zbrali pri njem, pili mošt in peli pesmi, ki so jih naučili od svojih staršev.  "
       "Ko je luna vzšla nad gozdom, so se počasi razšli, vsak na svoj dom, z lepimi mislimi v srcu."},
      {"Lithuanian",
       {"ISO-8859-13", "ISO-8859-4", "WINDOWS-1257"},
       "Antras skyrius\nTą vasarą močiutė kasdien eidavo į mišką grybauti. Ji pažinojo kiekvieną taką,  "
       "kiekvieną medį ir žinojo, kur auga geriausi baravykai. Vaikai sekdavo paskui ją su pintinėmis, o  "
       "šuo bėgiodavo aplinkui ir lodavo ant voverių. Grįžę namo, jie valydavo grybus prie stalo, o močiutė  "
       "pasakodavo senas pasakas apie laumes ir kaukus. Vakare visa šeima susėsdavo vakarienės, valgydavo  "
       "karštą sriubą ir juokdavosi iš dienos nuotykių. Niekas nenorėjo, kad ta vasara kada nors baigtųsi."},
      {"Esperanto",
       {"ISO-8859-3"},
       "Dua ĉapitro\nLa maljuna ŝipisto sidis sur la ŝtupoj de sia domo kaj rigardis la maron. Ĉiutage li  "
       "atendis la revenon de sia filo, kiu foriris antaŭ multaj jaroj al fora lando. La najbaroj kutimis  "
       "alporti al li panon kaj fiŝojn, kaj li dankis ilin per malnovaj kantoj. Iun vesperon aperis sur la  "
       "horizonto blanka velo. La maljunulo ekstaris, ŝirmis siajn okulojn per la mano kaj longe rigardis.  "
       "Ĉu vere estas li, li flustris, kaj la koro batis en lia brusto kiel en la tagoj de lia juneco."},
      {"Vietnamese",
       {"VISCII", "WINDOWS-1258"},
       "Chương hai\nBuổi sáng hôm ấy, bà ngoại dậy thật sớm để nấu cơm cho cả nhà. Ngoài sân, những chú gà  "
       "đang kêu inh ỏi, còn lũ trẻ vẫn ngủ say trên chiếc giường tre. Khi mặt trời lên cao, mẹ gánh rau ra  "
       "chợ bán, còn bố thì ra đồng cày ruộng. Đến trưa, cả nhà quây quần bên mâm cơm, có canh cua, cà pháo  "
       "và đĩa cá kho thơm phức. Bà kể chuyện ngày xưa, khi làng còn nghèo và người ta phải đi bộ rất xa  "
       "mới tới được thị trấn. Các cháu lắng nghe, mắt tròn xoe vì ngạc nhiên."},
      {"French",
       {"WINDOWS-1252"},
       "Chapitre deux\nLe vieux meunier habitait au bord de la rivière, dans une maison aux volets verts.  "
       "Chaque matin, il se levait avant l’aube, buvait son café noir et descendait au moulin. Les enfants  "
       "du village venaient souvent le voir : il leur racontait des histoires de loups, de fées et de  "
       "trésors cachés sous les pierres. « Un jour, disait-il, vous trouverez le vôtre. » Sa femme, Hélène,  "
       "préparait des crêpes qu’elle servait avec du miel. L’été, ils dînaient sous le tilleul, et la  "
       "soirée s’achevait toujours en chansons."},
      {"German",
       {"WINDOWS-1252"},
       "Zweites Kapitel\nDer alte Müller wohnte am Rand des Dorfes, gleich neben der Brücke über den Bach.  "
       "Jeden Morgen öffnete er die Fensterläden, begrüßte die Nachbarn und fütterte die Hühner. Seine  "
       "Tochter Käthe half ihm in der Mühle und backte sonntags einen großen Apfelkuchen. Die Kinder aus  "
       "der Schule kamen oft vorbei, um ein Stück zu erbetteln. „Nur wenn ihr mir eine Geschichte erzählt“,  "
       "sagte der Müller dann und lächelte. Abends saß die Familie gemütlich am Ofen, während draußen der  "
       "Schnee fiel."},
      {"Spanish",
       {"WINDOWS-1252", "ISO-8859-1"},
       "Capítulo dos\nEl viejo pescador vivía en una casita blanca junto al puerto. Todas las mañanas salía  "
       "al mar antes del amanecer y volvía al mediodía con la barca llena de sardinas. Su nieta, María  "
       "José, lo esperaba en el muelle con una cesta de pan y aceitunas. ¿Qué tal la pesca, abuelo?, le  "
       "preguntaba siempre. Él sonreía y le contaba historias de tormentas, de ballenas y de islas lejanas.  "
       "Por la tarde, se sentaban en el balcón a mirar cómo el sol se escondía detrás de las montañas, y la  "
       "niña soñaba con viajar algún día."},
  };
  // Maps the cedilla letters to the comma ones and composes the result. Both sides of the
  // comparison go through it, so a Romanian text matches whichever form its encoding could store.
  const auto folded = [](std::string text) {
    for (const auto& [cedilla, comma] : {std::pair{"ş", "ș"}, {"ţ", "ț"}, {"Ş", "Ș"}, {"Ţ", "Ț"}})
      for (auto at = text.find(cedilla); at != std::string::npos; at = text.find(cedilla))
        text.replace(at, std::string_view(cedilla).size(), comma);
    return composed(text);
  };
  for (const auto& c : cases) {
    for (const char* encoding : c.encodings) {
      // Each passage is tried whole and shortened at the first space from byte 500 on. Cutting at
      // a space keeps a multi-byte letter from being split.
      for (const auto& passage : {c.text, c.text.substr(0, c.text.find(' ', 500))}) {
        SCOPED_TRACE(std::string(c.language) + " in " + encoding + ", " + std::to_string(passage.size()) + " bytes");
        auto source = folded(passage);
        // These two encodings have no comma letters, so iconv would refuse the folded text; the
        // cedilla forms are put back first. Lower case is enough, as the Romanian passage has no
        // capital Ș or Ț.
        if (std::string_view(encoding) == "WINDOWS-1250" || std::string_view(encoding) == "ISO-8859-2") {
          for (const auto& [comma, cedilla] : {std::pair{"ș", "ş"}, {"ț", "ţ"}})
            for (auto at = source.find(comma); at != std::string::npos; at = source.find(comma))
              source.replace(at, std::string_view(comma).size(), cedilla);
        }
        const auto bytes = iconvConverted("UTF-8", encoding, source);
        // Unlike the short texts, an encoding listed here must be able to hold the whole passage;
        // a refusal is a failure, not a skip.
        ASSERT_TRUE(bytes.has_value());
        for (const char* language : {"en", "zh-Hans"}) {
          const auto text = ReaderDocument::decodeText(*bytes, language);
          ASSERT_TRUE(text.has_value()) << language;
          EXPECT_EQ(folded(*text), folded(passage)) << language;
        }
      }
    }
  }
}

} // namespace
