/*
 * Decides whether a book counts as Chinese, first by its declared language and, when that settles
 * nothing, by its text. For the text, a sample from up to three chunks goes to the CLD2
 * recogniser, and a Chinese verdict must then be confirmed by counting characters per script. The
 * counts are compared as shares of the Han characters, so the length of the sample does not
 * matter.
 */
#include "reader/formats/ChineseTextDetection.h"

#include "foundation/AsciiText.h"
#include "reader/text/Unicode.h"

#include <cld2/public/compact_lang_det.h>
#include <cld2/public/encodings.h>

#include <algorithm>
#include <string_view>

namespace reader {

namespace {

constexpr std::size_t samplePieceCharacters = 4000;

// Kanji forms of Japanese writing that neither simplified nor traditional Chinese uses.
constexpr std::u32string_view japaneseOnlyKanji =
    U"気読経駅戦関発対応楽薬県鉄変転伝働込畑峠円図売広歩様総続説価帰検験険権観歓焼沢単団弾払仏辺満訳恵営栄桜塩"
    U"悪圧囲拡覚絵巻陥寛挙掲渓蛍軽継鶏撃剣圏顕厳効鉱済斎剤雑賛歯児実釈従渋獣縦処奨乗剰壌嬢浄譲醸粋酔穂髄斉摂専"
    U"銭繊荘捜挿巣騒増蔵臓帯滝択遅鋳徴聴逓稲闘徳弐悩脳覇拝廃髪抜晩塀毎黙揺謡頼覧両猟緑涙塁戻霊齢暦歴錬労録亜隠"
    U"駆勲黒砕収粛瀬";

// Characters that carry Chinese sentences, modern and classical, and that Japanese writes rarely or never.
constexpr std::u32string_view chineseSentenceCharacters =
    U"的了是们們这這个個吗嗎呢没沒么麼吧啊她你我他说說也就都很还還在和与與而之其乎者矣焉哉兮曰於于不无無";

// Hiragana and katakana, the small katakana extensions and the halfwidth forms.
bool isKana(char32_t c) {
  return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF66 && c <= 0xFF9F);
}

bool isHangul(char32_t c) {
  return (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F);
}

// The last range takes in the whole of planes 2 and 3, where the rarer ideographs are. CJK
// punctuation lies outside these ranges and so counts for no script.
bool isHan(char32_t c) {
  return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0x20000 && c <= 0x3FFFF);
}

struct ScriptCounts {
  std::size_t han = 0, kanaOrHangul = 0, japaneseOnly = 0, chineseSentence = 0;
};

ScriptCounts countScripts(std::string_view text) {
  ScriptCounts counts;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = text::nextCodePoint(text, i);
    if (isKana(c) || isHangul(c)) ++counts.kanaOrHangul;
    // Only Han characters go on to the two lists, so both of those counts are parts of `han`.
    if (!isHan(c)) continue;
    ++counts.han;
    if (japaneseOnlyKanji.find(c) != std::u32string_view::npos) ++counts.japaneseOnly;
    if (chineseSentenceCharacters.find(c) != std::u32string_view::npos) ++counts.chineseSentence;
  }
  return counts;
}

// A trace: one in a hundred Chinese characters (a quoted name, a loan word).
constexpr std::size_t traceShare = 100;

} // namespace

std::string chineseDetectionSample(const std::vector<std::string>& chunks) {
  if (chunks.empty()) return {};
  const std::size_t n = chunks.size();
  // Short books repeat an index: one chunk gives 0, 0, 0 and two give 0, 1, 1. Duplicates are
  // removed so that no chunk weighs double in the sample.
  std::vector<std::size_t> indices{0, n / 2, n - 1};
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  std::string sample;
  for (std::size_t k = 0; k < indices.size(); ++k) {
    const auto& chunk = chunks[indices[k]];
    if (k > 0) sample.push_back('\n');
    sample.append(chunk, 0, text::advanceGraphemes(chunk, 0, samplePieceCharacters));
  }
  return sample;
}

bool isDominantlyChinese(std::string_view text) {
  if (text.empty()) return false;
  bool reliable = false;
  const CLD2::Language language = CLD2::DetectLanguage(text.data(), static_cast<int>(text.size()), true, &reliable);
  if (language != CLD2::CHINESE && language != CLD2::CHINESE_T) return false;
  const ScriptCounts counts = countScripts(text);
  // Multiplying avoids the rounding of an integer division. With 250 Han characters, 2 kana pass
  // (200) and 3 fail (300).
  if (counts.han == 0 || counts.kanaOrHangul * traceShare > counts.han || counts.japaneseOnly * traceShare > counts.han)
    return false;
  // Here the share is a minimum: 250 Han characters need at least 3 sentence characters, since 2
  // reach only 200.
  return counts.chineseSentence > 0 && counts.chineseSentence * traceShare >= counts.han;
}

std::optional<bool> declaresChinese(std::string_view languageTag) {
  // "zh-Hant-TW" and "zh_CN" both reduce to "zh"; a tag without a separator is used whole.
  const std::string primary = foundation::asciiLowercased(languageTag.substr(0, languageTag.find_first_of("-_")));
  // Chinese and the Chinese languages written in the same characters.
  for (const auto* chinese : {"zh", "cmn", "yue", "lzh", "wuu", "hak", "nan", "gan", "hsn"})
    if (primary == chinese) return true;
  // False is a firm no that stops the caller from looking at the text, while the empty result
  // below lets the text decide.
  if (primary == "ja" || primary == "jpn" || primary == "ko" || primary == "kor") return false;
  return std::nullopt;
}

bool isChineseReaderText(const std::vector<std::string>& chunks, const std::optional<std::string>& declaredLanguage) {
  if (declaredLanguage)
    if (const auto declared = declaresChinese(*declaredLanguage)) return *declared;
  return isDominantlyChinese(chineseDetectionSample(chunks));
}

} // namespace reader
