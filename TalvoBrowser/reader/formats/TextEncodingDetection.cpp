#include "reader/formats/TextEncodingDetection.h"

#include "foundation/AsciiText.h"
#include "reader/formats/LanguageLegacyEncoding.h"
#include "reader/formats/ShortTextEncoding.h"

#include <uchardet/uchardet.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace reader {
namespace {

struct IcuDetectorClose {
  void operator()(UCharsetDetector* detector) const { ucsdet_close(detector); }
};

struct UchardetClose {
  void operator()(uchardet_t detector) const { uchardet_delete(detector); }
};

// A name a detector gives and the converter that reads it (ICU's, or
// iconv's for VISCII and ISO-8859-16, which ICU lacks). EBCDIC Arabic and
// Hebrew are absent: such an answer counts as none. So are UTF-16 and UTF-32, which ICU names
// for data full of zero bytes: a byte order mark or the unmarked UTF-16 test
// decides those.
struct KnownEncoding {
  std::string_view name;
  std::string_view converter;
  bool multiByte = false;
};

// Single-byte encodings of Latin-script languages, where letters beyond ASCII
// stand alone or in pairs among ASCII ones ("l’été", "Größe"); a reading in
// them of bytes that come in long runs is a multi-byte text read wrongly.
constexpr std::array latinScriptConverters{
    std::string_view("windows-1250"), std::string_view("windows-1252"), std::string_view("windows-1254"),
    std::string_view("windows-1257"), std::string_view("windows-1258"), std::string_view("ISO-8859-1"),
    std::string_view("ISO-8859-2"),   std::string_view("ISO-8859-3"),   std::string_view("ISO-8859-4"),
    std::string_view("ISO-8859-9"),   std::string_view("ISO-8859-10"),  std::string_view("ISO-8859-13"),
    std::string_view("ISO-8859-15"),  std::string_view("IBM852"),       std::string_view("x-mac-centraleurroman"),
    std::string_view("ISO-8859-16"),  std::string_view("VISCII"),
};

constexpr std::array knownEncodings{
    KnownEncoding{"GB18030", "GB18030", true},
    KnownEncoding{"Big5", "Big5", true},
    KnownEncoding{"EUC-TW", "EUC-TW", true},
    KnownEncoding{"HZ-GB-2312", "HZ", true},
    KnownEncoding{"ISO-2022-CN", "ISO-2022-CN", true},
    KnownEncoding{"Shift_JIS", "Shift_JIS", true},
    KnownEncoding{"EUC-JP", "EUC-JP", true},
    KnownEncoding{"ISO-2022-JP", "ISO-2022-JP", true},
    KnownEncoding{"EUC-KR", "windows-949", true}, // its superset: Korean texts use its extra syllables
    KnownEncoding{"UHC", "windows-949", true},
    KnownEncoding{"CP949", "windows-949", true},
    KnownEncoding{"ISO-2022-KR", "ISO-2022-KR", true},
    KnownEncoding{"windows-1250", "windows-1250"},
    KnownEncoding{"windows-1251", "windows-1251"},
    KnownEncoding{"windows-1252", "windows-1252"},
    KnownEncoding{"windows-1253", "windows-1253"},
    KnownEncoding{"windows-1254", "windows-1254"},
    KnownEncoding{"windows-1255", "windows-1255"},
    KnownEncoding{"windows-1256", "windows-1256"},
    KnownEncoding{"windows-1257", "windows-1257"},
    KnownEncoding{"windows-1258", "windows-1258"},
    KnownEncoding{"windows-874", "windows-874"},
    KnownEncoding{"TIS-620", "windows-874"},
    KnownEncoding{"ISO-8859-11", "windows-874"},
    KnownEncoding{"ISO-8859-1", "ISO-8859-1"},
    KnownEncoding{"ISO-8859-2", "ISO-8859-2"},
    KnownEncoding{"ISO-8859-3", "ISO-8859-3"},
    KnownEncoding{"ISO-8859-4", "ISO-8859-4"},
    KnownEncoding{"ISO-8859-5", "ISO-8859-5"},
    KnownEncoding{"ISO-8859-6", "ISO-8859-6"},
    KnownEncoding{"ISO-8859-7", "ISO-8859-7"},
    KnownEncoding{"ISO-8859-8", "ISO-8859-8"},
    KnownEncoding{"ISO-8859-8-I", "ISO-8859-8"},
    KnownEncoding{"ISO-8859-9", "ISO-8859-9"},
    KnownEncoding{"ISO-8859-10", "ISO-8859-10"},
    KnownEncoding{"ISO-8859-13", "ISO-8859-13"},
    KnownEncoding{"ISO-8859-15", "ISO-8859-15"},
    KnownEncoding{"ISO-8859-16", "ISO-8859-16"},
    KnownEncoding{"VISCII", "VISCII"},
    KnownEncoding{"KOI8-R", "KOI8-R"},
    KnownEncoding{"KOI8-U", "KOI8-U"},
    KnownEncoding{"IBM852", "IBM852"},
    KnownEncoding{"IBM855", "IBM855"},
    KnownEncoding{"IBM866", "IBM866"},
    KnownEncoding{"MAC-CENTRALEUROPE", "x-mac-centraleurroman"},
    KnownEncoding{"MAC-CYRILLIC", "x-mac-cyrillic"},
};

const KnownEncoding* known(std::string_view name) {
  for (const auto& encoding : knownEncodings)
    if (foundation::equalsIgnoringAsciiCase(encoding.name, name)) return &encoding;
  return nullptr;
}

// Where bytes 0x80 to 0x9F occur they are C1 control characters in the ISO
// encodings and letters or punctuation (curly quotes, dashes, €, œ, š) in
// their Windows supersets, which is what such a file was written in.
// ISO-8859-16 has no Windows superset; its languages (Polish, Croatian,
// Romanian, Slovenian) were written in windows-1250 on Windows.
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> windowsSupersets{{
    {"ISO-8859-1", "windows-1252"},
    {"ISO-8859-16", "windows-1250"},
    {"ISO-8859-15", "windows-1252"},
    {"ISO-8859-2", "windows-1250"},
    {"ISO-8859-7", "windows-1253"},
    {"ISO-8859-8", "windows-1255"},
    {"ISO-8859-9", "windows-1254"},
    {"ISO-8859-13", "windows-1257"},
    {"ISO-8859-11", "windows-874"},
}};

// Encodings of the same letters as a Windows code page that is no superset
// of them: their texts are in that code page's languages.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> sameLettersAsWindows{{
    {"IBM852", "windows-1250"},
    {"x-mac-centraleurroman", "windows-1250"},
    {"ISO-8859-4", "windows-1257"},
}};

bool hasC1Bytes(std::string_view data) {
  for (const char c : data)
    if (static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) <= 0x9F) return true;
  return false;
}

std::string_view refined(std::string_view converter, std::string_view sample) {
  if (hasC1Bytes(sample)) {
    for (const auto& [iso, windows] : windowsSupersets)
      if (iso == converter) return windows;
    return converter;
  }
  // Neither detector tells Latin-1 from Latin-9. Byte A4 is the rarely written
  // currency sign ¤ in the one and € in the other.
  if (converter == "ISO-8859-1" && sample.find('\xA4') != std::string_view::npos) return "ISO-8859-15";
  return converter;
}

std::size_t bytesBeyondAscii(std::string_view data) {
  std::size_t count = 0;
  for (const char c : data) count += static_cast<unsigned char>(c) >= 0x80;
  return count;
}

// A detector's answer as a converter, unless it is a Latin-script reading of
// bytes that do not look like one.
std::optional<std::string_view> plausible(const KnownEncoding& encoding, std::string_view sample) {
  if (!isLatinScriptReadable(encoding.converter, sample)) return std::nullopt;
  return encoding.converter;
}

// Measured on passages of 40 to 600 bytes in 23 languages and 40 encodings
// (Western, Central European, Cyrillic, Greek, Hebrew, Arabic, Turkish,
// Baltic, Thai, Vietnamese, Japanese, Korean, Chinese): uchardet named the
// right encoding, or one reading the same letters, for 39 of the 40 full
// passages (German with € in ISO-8859-15 named Latin-1, see refined()). On
// windows of the passages holding 8 bytes beyond ASCII it was right 242
// times in 267 and wrong 19 times, 10 of them harmless (ISO-8859-2 and
// windows-1250, or windows-1252 and Latin-1, taken for each other); with 4
// such bytes it was wrong 65 times in 297 ("春天" in Big5 read as windows-1252).
// ICU's detector named the right encoding or a near one for 31 of the 40: it
// knows no Baltic, Thai, Vietnamese or DOS encoding, and scores Chinese with a
// few English words as windows-1252 at 90.
constexpr std::size_t uchardetMinimumBytesBeyondAscii = 8;

std::optional<std::string_view> uchardetAnswer(std::string_view sample) {
  if (bytesBeyondAscii(sample) < uchardetMinimumBytesBeyondAscii && !hasIso2022Escapes(sample)) return std::nullopt;
  std::unique_ptr<std::remove_pointer_t<uchardet_t>, UchardetClose> detector(uchardet_new());
  if (!detector) return std::nullopt;
  if (uchardet_handle_data(detector.get(), sample.data(), sample.size()) != 0) return std::nullopt;
  uchardet_data_end(detector.get());
  const char* name = uchardet_get_charset(detector.get());
  if (!name) return std::nullopt;
  if (const auto* encoding = known(name)) return plausible(*encoding, sample);
  return std::nullopt;
}

// ICU's detector, heard when uchardet has no answer. Its multi-byte answers
// scored 100 for their own language from 40 bytes on, and at most 38 when
// wrong (Thai TIS-620 taken for GB 18030); its single-byte answers scored 20
// to 98 when right and up to 65 when wrong (short Greek taken for KOI8-R),
// and more on a few bytes (three Thai letters taken for KOI8-R at 70): a
// single-byte answer other than a Latin-script one needs as many bytes beyond
// ASCII as uchardet's.
constexpr int icuMultiByteMinimumConfidence = 50;
constexpr int icuSingleByteMinimumConfidence = 70;
// Central European texts (Croatian, Polish, Slovenian, Czech, Romanian) got
// windows-1250 or ISO-8859-2 at 37 to 67, with the language named right or a
// neighbour of the same encoding (Croatian as "cs"): an answer below the bar
// is heard when the language it names is written in that encoding. Western
// answers gain nothing from it (windows-1252 is tried anyway), so it is only
// for the others, and needs as many bytes beyond ASCII as uchardet: on fewer
// it also takes IBM852 for windows-1250.
constexpr int icuLanguageBackedMinimumConfidence = 30;

bool languageWritesIn(std::string_view language, std::string_view converter) {
  return !language.empty() && windowsFamily(converter) != "windows-1252" &&
         legacyEncodingForLanguage(language) == windowsFamily(converter);
}

std::optional<std::string_view> icuAnswer(std::string_view sample) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UCharsetDetector, IcuDetectorClose> detector(ucsdet_open(&status));
  if (U_FAILURE(status)) return std::nullopt;
  ucsdet_setText(detector.get(), sample.data(), static_cast<int32_t>(sample.size()), &status);
  const UCharsetMatch* best = ucsdet_detect(detector.get(), &status);
  if (U_FAILURE(status) || !best) return std::nullopt;
  const char* name = ucsdet_getName(best, &status);
  const int32_t confidence = ucsdet_getConfidence(best, &status);
  const char* language = ucsdet_getLanguage(best, &status);
  if (U_FAILURE(status) || !name) return std::nullopt;
  const auto* encoding = known(name);
  if (!encoding) return std::nullopt;
  if (encoding->multiByte) {
    if (confidence < icuMultiByteMinimumConfidence) return std::nullopt;
    return encoding->converter;
  }
  const bool languageBacked = confidence >= icuLanguageBackedMinimumConfidence &&
                              bytesBeyondAscii(sample) >= uchardetMinimumBytesBeyondAscii &&
                              languageWritesIn(language ? language : "", encoding->converter);
  if (confidence < icuSingleByteMinimumConfidence && !languageBacked) return std::nullopt;
  if (!isLatinScript(encoding->converter) && bytesBeyondAscii(sample) < uchardetMinimumBytesBeyondAscii)
    return std::nullopt;
  return plausible(*encoding, sample);
}

// Whether every run of three or more bytes beyond ASCII sits in a word with
// ASCII letters ("Grįžę"), as a Latin-script text's do; a word of them alone
// ("Мир", "春天") is another script, whatever letters a Latin reading gives.
bool longRunsAreInLatinWords(std::string_view sample) {
  const auto isAsciiLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  for (std::size_t i = 0; i < sample.size();) {
    if (static_cast<unsigned char>(sample[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < sample.size() && static_cast<unsigned char>(sample[end]) >= 0x80) ++end;
    if (end - i >= 3 && !(i > 0 && isAsciiLetter(sample[i - 1])) &&
        !(end < sample.size() && isAsciiLetter(sample[end])))
      return false;
    i = end;
  }
  return true;
}

// On fewer bytes beyond ASCII than the detectors are believed on alone,
// every answer they give is heard (uchardet's, then each of ICU's from the
// most confident), and the first whose letters belong to one language wins.
// A single letter cannot tell a language ("Noć" and "Noæ" both read), so it
// takes two.
constexpr std::size_t shortTextMinimumBytesBeyondAscii = 2;

std::optional<std::string_view> shortTextAnswer(std::string_view sample) {
  const auto beyondAscii = bytesBeyondAscii(sample);
  if (beyondAscii < shortTextMinimumBytesBeyondAscii || beyondAscii >= uchardetMinimumBytesBeyondAscii ||
      !longRunsAreInLatinWords(sample))
    return std::nullopt;
  std::vector<DetectorAnswer> answers;
  std::unique_ptr<std::remove_pointer_t<uchardet_t>, UchardetClose> uchardet(uchardet_new());
  if (uchardet && uchardet_handle_data(uchardet.get(), sample.data(), sample.size()) == 0) {
    uchardet_data_end(uchardet.get());
    if (const char* name = uchardet_get_charset(uchardet.get()))
      if (const auto* encoding = known(name)) answers.push_back({encoding->converter, {}});
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UCharsetDetector, IcuDetectorClose> icu(ucsdet_open(&status));
  ucsdet_setText(icu.get(), sample.data(), static_cast<int32_t>(sample.size()), &status);
  int32_t count = 0;
  const UCharsetMatch** matches = ucsdet_detectAll(icu.get(), &count, &status);
  for (int32_t k = 0; U_SUCCESS(status) && k < count; ++k) {
    const char* name = ucsdet_getName(matches[k], &status);
    const char* language = ucsdet_getLanguage(matches[k], &status);
    if (U_FAILURE(status) || !name) break;
    if (const auto* encoding = known(name)) answers.push_back({encoding->converter, language ? language : ""});
  }
  return shortTextEncoding(sample, answers);
}

// Neither detector names VISCII (uchardet answers UTF-8 for it, ICU a Western
// encoding below 20). Vietnamese marks most syllables: in passages of 200 to
// 600 letters 78 to 83 % of the words held bytes beyond ASCII, in Western,
// Central European and Baltic ones at most 48 %. Windows-1258 Vietnamese is
// named by uchardet before this is asked.
constexpr std::size_t vietnameseMinimumWords = 12;

std::optional<std::string_view> vietnameseAnswer(std::string_view sample) {
  std::size_t words = 0;
  std::size_t marked = 0;
  bool inWord = false;
  bool wordMarked = false;
  for (const char c : sample) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == ' ' || byte == '\n' || byte == '\r' || byte == '\t') {
      if (inWord) marked += wordMarked;
      inWord = false;
      continue;
    }
    if (!inWord) {
      ++words;
      inWord = true;
      wordMarked = false;
    }
    wordMarked = wordMarked || byte >= 0x80;
  }
  if (inWord) marked += wordMarked;
  if (words < vietnameseMinimumWords || marked * 10 < words * 6) return std::nullopt;
  static constexpr KnownEncoding viscii{"VISCII", "VISCII"};
  return plausible(viscii, sample);
}

} // namespace

std::string_view windowsFamily(std::string_view converter) {
  for (const auto& [iso, windows] : windowsSupersets)
    if (iso == converter) return windows;
  for (const auto& [other, windows] : sameLettersAsWindows)
    if (other == converter) return windows;
  return converter;
}

bool isLatinScript(std::string_view converter) {
  return std::find(latinScriptConverters.begin(), latinScriptConverters.end(), converter) !=
         latinScriptConverters.end();
}

// Measured on the same passages: Latin-script texts have at most 15 % of
// their bytes beyond ASCII in runs of three or more (Vietnamese; Western and
// Central European ones at most 8 %), Chinese, Japanese and Korean ones 87 %
// to 100 %.
bool isLatinScriptReadable(std::string_view converter, std::string_view data) {
  if (!isLatinScript(converter)) return true;
  const std::string_view sample = data.substr(0, encodingDetectionSampleBytes);
  std::size_t beyond = 0;
  std::size_t inLongRuns = 0;
  for (std::size_t i = 0; i < sample.size();) {
    if (static_cast<unsigned char>(sample[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < sample.size() && static_cast<unsigned char>(sample[end]) >= 0x80) ++end;
    beyond += end - i;
    if (end - i >= 3) inLongRuns += end - i;
    i = end;
  }
  return inLongRuns * 2 < beyond || beyond == 0;
}

bool hasIso2022Escapes(std::string_view data) {
  for (auto at = data.find('\x1B'); at != std::string_view::npos && at + 1 < data.size();
       at = data.find('\x1B', at + 1))
    if (data[at + 1] == '$' || data[at + 1] == '(') return true;
  return false;
}

std::optional<std::string_view> detectedLegacyEncoding(std::string_view data) {
  std::string_view sample = data.substr(0, encodingDetectionSampleBytes);
  if (sample.size() < data.size()) {
    // A character cut at the end would count against the right answer.
    if (const auto lastLine = sample.rfind('\n'); lastLine != std::string_view::npos && lastLine > 0)
      sample = sample.substr(0, lastLine + 1);
  }
  if (bytesBeyondAscii(sample) == 0 && !hasIso2022Escapes(sample)) return std::nullopt;
  auto answer = shortTextAnswer(sample);
  if (!answer) answer = uchardetAnswer(sample);
  if (!answer) answer = icuAnswer(sample);
  if (!answer) answer = vietnameseAnswer(sample);
  if (!answer) return std::nullopt;
  return refined(*answer, sample);
}

} // namespace reader
