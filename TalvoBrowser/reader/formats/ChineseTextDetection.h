#pragma once
// Whether a book's text is Chinese, judged from its declared language or a
// small sample of its chunks, so the reader can offer its simplified/traditional
// switch. Japanese and Korean are never taken for Chinese: conversion would
// change their kanji and hanja.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reader {

// Up to 4,000 characters from the first, middle and last chunk, joined by LF.
std::string chineseDetectionSample(const std::vector<std::string>& chunks);
// A declared Chinese language decides yes, Japanese or Korean no; any other (or none) leaves it to the text.
bool isChineseReaderText(const std::vector<std::string>& chunks,
                         const std::optional<std::string>& declaredLanguage = std::nullopt);
// The language recogniser's verdict on one text, simplified or traditional Chinese, confirmed by the
// characters: no more than a trace of kana, hangul or Japanese-only kanji forms, and the words of
// Chinese sentences (a text of Japanese kanji alone, "日本語。", is not taken for Chinese).
bool isDominantlyChinese(std::string_view text);
// What a declared language tag ("zh-TW", "ja", "en") says: Chinese, not Chinese, or nothing.
std::optional<bool> declaresChinese(std::string_view languageTag);

} // namespace reader
