#pragma once
// Synthetic Chinese novels for the reader benchmarks.
#include <cstddef>
#include <string>

namespace readerbench {

inline std::string chineseNumber(int n) {
  static const char* digits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
  std::string out;
  if (n >= 1000) {
    out += digits[n / 1000];
    out += "千";
    n %= 1000;
    if (n > 0 && n < 100) out += "零";
  }
  if (n >= 100) {
    out += digits[n / 100];
    out += "百";
    n %= 100;
    if (n > 0 && n < 10) out += "零";
  }
  if (n >= 10) {
    out += digits[n / 10];
    out += "十";
    n %= 10;
  }
  if (n > 0) out += digits[n];
  return out;
}

// A novel of about `bytes` UTF-8 bytes: a title, a contents listing of every
// chapter, then the chapters with paragraphs of running text.
inline std::string novel(std::size_t bytes, int chapters) {
  const std::string paragraph = "他走在路上，看着远方的山，心中想着过去的事情。天色渐渐暗了下来，风也大了，路边的树叶沙沙作响。\n";
  std::string text = "测试小说\n\n目录\n";
  for (int n = 1; n <= chapters; ++n) text += "第" + chineseNumber(n) + "章 风起云涌" + std::to_string(n) + "\n";
  text += "\n前言\n" + paragraph;
  const std::size_t perChapter = bytes > text.size() ? (bytes - text.size()) / static_cast<std::size_t>(chapters) : 0;
  for (int n = 1; n <= chapters; ++n) {
    const std::size_t end = text.size() + perChapter;
    text += "\n第" + chineseNumber(n) + "章 风起云涌" + std::to_string(n) + "\n";
    while (text.size() + paragraph.size() < end) text += paragraph;
  }
  return text;
}

} // namespace readerbench
