#pragma once
// Generates novel-sized books (one to a few megabytes) in the shapes real
// text files have, with the true chapter headings recorded by title and
// UTF-16 offset. Deterministic: the same call gives the same text.
#include "ReaderTestBooks.h"

#include "foundation/Utf16.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace readertest {

struct TrueHeading {
  std::string title;
  std::int64_t start = 0;
  // The same place once decoding has turned CR LF into LF.
  std::int64_t decodedStart = 0;
};

struct RealisticBook {
  std::string text;
  std::vector<TrueHeading> headings;
};

class NovelWriter {
public:
  NovelWriter(std::vector<std::string_view> sentences, std::string_view lineEnd, std::uint32_t seed)
      : sentences(std::move(sentences)), lineEnd(lineEnd), state(seed) {}

  void line(std::string_view s) {
    append(s);
    append(lineEnd);
    ++lines;
  }
  void heading(std::string_view title) {
    const auto crBefore = lineEnd == "\r\n" ? lines : 0;
    book.headings.push_back({std::string(title), units, units - crBefore});
    line(title);
  }
  // Paragraphs indented with two ideographic spaces, a blank line between
  // them, until the text has grown by at least `units` UTF-16 units.
  void prose(std::int64_t length) {
    const std::int64_t until = units + length;
    while (units < until) {
      std::string paragraph = "\u3000\u3000";
      const auto count = 1 + next() % 6;
      for (std::uint32_t i = 0; i < count; ++i) paragraph += sentences[next() % sentences.size()];
      line(paragraph);
      line("");
    }
  }
  RealisticBook finish() { return std::move(book); }

private:
  std::uint32_t next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  void append(std::string_view s) {
    book.text += s;
    units += static_cast<std::int64_t>(foundation::utf16Length(s));
  }

  std::vector<std::string_view> sentences;
  std::string_view lineEnd;
  std::uint32_t state;
  RealisticBook book;
  std::int64_t units = 0;
  std::int64_t lines = 0;
};

// Chinese numerals up to 999, as novels write chapter numbers.
inline std::string chineseNumeral(int n) {
  if (n < 100) return chineseNumber(n);
  const int rest = n % 100;
  std::string s = chineseNumber(n / 100) + "百";
  if (rest == 0) return s;
  if (rest < 10) return s + "零" + chineseNumber(rest);
  return s + (rest < 20 ? "一" : "") + chineseNumber(rest);
}

inline std::vector<std::string_view> chineseSentences() {
  return {"他走在路上，看着远方的山，心中想着过去的事情。",
          "天色渐渐暗了下来，风也大了。",
          "“你来了。”她低声说道，没有回头。",
          "“嗯。”",
          "院子里的老槐树在风中沙沙作响，像是在诉说什么。",
          "他握紧了手中的剑，指节有些发白。",
          "三年前的那个夜晚，他至今仍记得清清楚楚。",
          "“师父说过，第一剑最难。”",
          "远处传来几声犬吠，又很快归于沉寂。",
          "她把茶杯放下，茶水已经凉了。",
          "第二天一早，城门还没开，门外已经排起了长队。",
          "这一年的冬天来得格外早。",
          "“走吧。”",
          "众人面面相觑，谁也没有说话。",
          "他忽然想起了什么，转身往回走去。"};
}

inline std::vector<std::string_view> japaneseSentences() {
  return {"彼は道を歩きながら、遠くの山を見ていた。",
          "空はだんだん暗くなり、風も強くなってきた。",
          "「また来たのか」と彼女は振り向かずに言った。",
          "「うん」",
          "駅前の商店街には、もう人影はほとんどなかった。",
          "あの夏の日のことを、僕は今でもはっきりと覚えている。",
          "窓の外では、雨が静かに降り続いていた。",
          "「第一印象なんて、あてにならないものよ」",
          "彼女はコーヒーカップを置いて、小さくため息をついた。",
          "翌朝、目を覚ますと、部屋には誰もいなかった。",
          "その冬は、いつもより早く訪れた。",
          "「行こう」",
          "誰も何も言わなかった。",
          "僕はふと何かを思い出して、来た道を引き返した。"};
}

inline const std::vector<std::string>& chineseSubtitles() {
  static const std::vector<std::string> words = [] {
    const char* first[] = {"风起", "夜雨", "初见", "归来", "离别", "暗涌", "惊变", "故人", "长亭", "孤城"};
    const char* second[] = {"青萍", "江湖", "旧梦", "残阳", "寒山", "明月", "烟雨", "北风", "流年", "归途", "远方",
                            "长歌", "浮生", "落花", "雪夜", "孤灯"};
    std::vector<std::string> v;
    for (const char* b : second)
      for (const char* a : first) v.push_back(std::string(a) + b);
    return v;
  }();
  return words;
}

// A Japanese novel: 第一章 … 第四十章 with subtitles after an ideographic
// space, then 終章 with a subtitle and an afterword.
inline RealisticBook japaneseNovelWithFinalChapter() {
  NovelWriter w(japaneseSentences(), "\n", 7);
  w.line("夜明けの街");
  w.line("");
  w.line("山田　太郎");
  w.line("");
  w.prose(600);
  const char* subtitles[] = {"出会い", "雨の日", "約束", "秘密", "夏祭り", "別れ", "再会", "手紙"};
  for (int n = 1; n <= 40; ++n) {
    w.heading("第" + chineseNumber(n) + "章\u3000" + subtitles[n % 8]);
    w.line("");
    w.prose(15000);
  }
  w.heading("終章\u3000夜明け");
  w.line("");
  w.prose(15000);
  w.heading("あとがき");
  w.line("");
  w.prose(1500);
  return w.finish();
}

// A Chinese web novel numbered per volume: 第一卷 … with 第一章 … 第三十章
// under each, the chapter numbers starting again in every volume.
inline RealisticBook chineseNovelNumberedPerVolume(int volumes = 5, int chaptersPerVolume = 30) {
  NovelWriter w(chineseSentences(), "\r\n", 11);
  w.line("《青萍剑》");
  w.line("作者：云中客");
  w.line("");
  w.line("内容简介：");
  w.prose(400);
  const auto& subtitles = chineseSubtitles();
  std::size_t s = 0;
  for (int v = 1; v <= volumes; ++v) {
    w.heading("第" + chineseNumber(v) + "卷\u3000" + subtitles[(s++ * 7) % subtitles.size()]);
    w.line("");
    for (int n = 1; n <= chaptersPerVolume; ++n) {
      w.heading("第" + chineseNumber(n) + "章\u3000" + subtitles[s++ % subtitles.size()]);
      w.line("");
      w.prose(6000);
    }
  }
  return w.finish();
}

// A Chinese novel of 100 chapters whose contents listing at the front stops
// after the 30th.
inline RealisticBook chineseNovelWithPartialListing(int chapters = 100, int listed = 30) {
  NovelWriter w(chineseSentences(), "\n", 13);
  w.line("《孤城旧梦》");
  w.line("作者：北风");
  w.line("");
  w.line("目录");
  const auto& subtitles = chineseSubtitles();
  auto title = [&](int n) { return "第" + chineseNumeral(n) + "章 " + subtitles[static_cast<std::size_t>(n) % subtitles.size()]; };
  for (int n = 1; n <= listed; ++n) w.line(title(n));
  w.line("");
  w.prose(300);
  for (int n = 1; n <= chapters; ++n) {
    w.heading(title(n));
    w.line("");
    w.prose(9000);
  }
  return w.finish();
}

} // namespace readertest
