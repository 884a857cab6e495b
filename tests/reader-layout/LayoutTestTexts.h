/*
 * Builds fixed UTF-8 strings, mostly by joining copies of a paragraph with repeated(), so a test
 * gets the same text on each call and enough of it to fill several small pages.
 */
#pragma once
// Chunk texts for pagination tests and the layout probe: Chinese, English,
// mixed (with astral characters and emoji), tab-indented and with pictures.
#include <string>

namespace layouttest {

// The separator goes between copies, not after the last: three copies of "a" give "a\na\na". Zero
// or fewer copies give an empty string.
inline std::string repeated(const std::string& paragraph, int times, const std::string& separator = "\n") {
  std::string text;
  for (int i = 0; i < times; ++i) {
    if (i) text += separator;
    text += paragraph;
  }
  return text;
}

inline std::string chineseChunk() {
  return "第一章 山雨欲来\n" +
         repeated(
             "夜色渐深，城外的官道上只剩下零星的灯火。他站在桥头，望着远处起伏的山影，心里反复掂量着白天听来的那句话。"
             "风从河面上吹过来，带着潮湿的泥土气息，也带来了更远处隐约的钟声。“明日辰时，过江。”老人说完便转身走了，"
             "没有留下名字，也没有回头。",
             9) +
         "\n\n\n　　他终于明白，这一夜不会太平。";
}

inline std::string englishChunk() {
  return repeated(
             "It was the best of times, it was the worst of times, it was the age of wisdom, it was the age of "
             "foolishness, it was the epoch of belief, it was the epoch of incredulity, it was the season of Light, "
             "it was the season of Darkness. Extraordinarily-long-hyphenated-words-appear-here-to-test-wrapping.",
             8) +
         "\n\n";
}

// The emoji and the extension characters take two UTF-16 units but one code point each, so offsets
// counted the two ways drift apart along this text.
inline std::string mixedChunk() {
  return repeated("在 2024 年的 Unicode 更新里，emoji 😀 与扩展区汉字 𠀀𠀁𠀂 一起出现；English words mix with 中文标点，"
                  "numbers like 3.14159 and URLs such as https://example.org/path 也在其中。",
                  10);
}

inline std::string tabIndentedChunk() {
  return repeated("\tA paragraph that begins with a tab keeps its own indent and gets no extra two-em indent from the "
                  "page look, while the text runs on long enough to wrap over several lines of the page.",
                  6) +
         "\n" + repeated(" Space-led lines too.", 4);
}

// The bytes EF BF BC are U+FFFC, the object replacement character; callers pass as many images as
// there are placeholders.
inline std::string pictureChunk() {
  // Three placeholders, one picture each.
  return "Before the first picture.\n\xEF\xBF\xBC\n" +
         repeated("Text between pictures that wraps over a line or two.", 3) +
         "\n\xEF\xBF\xBC and \xEF\xBF\xBC sit on one line.\n" + repeated("Closing words of the chunk.", 12, " ");
}

} // namespace layouttest
