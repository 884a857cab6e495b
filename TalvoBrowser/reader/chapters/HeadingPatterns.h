/*
 * Holds the regular expressions and title lists that decide whether a line is a heading. Callers
 * read numbers, units and names by capture group position, so adding or reordering a capturing
 * group in a pattern changes what they receive. The word lists are fragments for use inside larger
 * patterns, while most other entries are anchored to the whole line.
 */
#pragma once
// Pattern texts and word tables of the heading rules, written with \uXXXX
// escapes where the rules name a code point; ReaderRegex converts them.
#include <string_view>

namespace reader::chapters {

inline constexpr std::string_view actScenePattern = R"re(^sc[èe]ne\s*(\p{Nd}+)\s*[.\-–—]\s*([IVXLCDM]+|\p{Nd}+)(?:\s|$|[.:：\-–—]).*$)re";
// A separator is required between the two parts: "book 1: chapter 2" captures 1 and 2, but "book 1
// chapter 2" does not match.
inline constexpr std::string_view bookChapterPattern = R"re(^(?:libro|book)\s*[:：.\-–—]?\s*([\p{L}\p{M}\p{Nd}]+)\s*[:：.\-–—]+\s*(?:capítulo|capitulo|chapter)\s*[:：.\-–—]?\s*([\p{L}\p{M}\p{Nd}]+)(?:\s|$|[.:：\-–—]).*$)re";
inline constexpr std::string_view positionalVolumePattern = R"re(^([上中下])\s*([編篇巻卷部])(?:\s|$|[:：\-—]).*$)re";
// The first group gives back letters until a unit is left over, so "제일장" captures 일 and 장.
inline constexpr std::string_view localPattern1 = R"re(^제\s*(\p{L}[\p{L}\p{M}]*|\p{Nd}+)\s*([장절회권부편집])\s*.*$)re";
inline constexpr std::string_view localPattern2 = R"re(^(\p{Nd}+)\s*([장절회권부편집])\s*.*$)re";
// White space and text must follow the mark, which keeps out "3.5" and a lone "3.".
inline constexpr std::string_view localPattern3 = R"re(^([\p{Nd}零〇○一二三四五六七八九十百千万两壹贰叁肆伍陆柒捌玖拾佰仟]+)\s*[\.\)\uFF0E\uFF09]\s+.+$)re";
inline constexpr std::string_view localPattern4 = R"re(^([\p{Nd}零〇○一二三四五六七八九十百千万两壹贰叁肆伍陆柒捌玖拾佰仟]+)\s*[\u3001、]\s*.*$)re";
inline constexpr std::string_view localPattern5 = R"re(^([IVXLCDM]{1,8})[\.)]\s+.+$)re";
inline constexpr std::string_view localPattern6 = R"re(^[（\(]\s*([\p{Nd}零〇○一二三四五六七八九十百千万两壹贰叁肆伍陆柒捌玖拾佰仟]+)\s*[）\)]\s*.*$)re";
inline constexpr std::string_view localPattern7 = R"re(^([^，。！？；,;!?\r\n]{0,20}?)([章节節回卷集部篇话巻話編编])\s*(?:之|第)?\s*([\p{Nd}零〇○一二三四五六七八九十百千万两壹贰叁肆伍陆柒捌玖拾佰仟]+)\s*(?:$|[\t \u3000].*))re";
inline constexpr std::string_view localPattern8 = R"re(^(\p{Nd}{1,5})$)re";
inline constexpr std::string_view localPattern9 = R"re(^([IVXLCDM]{1,8}|[一二三四五六七八九十百]{1,8})[\.)、]?$)re";
// This and the word lists below are bare alternations, so a pattern that embeds one must wrap it
// in a group. Their inner groups do not capture and so do not shift group numbers.
inline constexpr std::string_view internationalChapterWords = R"re(chapitre|chapter|chap\.?|capítulo|capitulo|capiulo|capitolo|cap\.?|kapitel|bölüm|bolum|глава|luku|chương|chuong|bab|tratado|tranco|canto|บท(?:ที่)?|ตอน(?:ที่)?|الفصل|الباب|अध्याय|परिच्छेद|प्रकरण|सर्ग|অধ্যায়|অধ্যায়|পরিচ্ছেদ|প্রকরণ|সর্গ|باب(?:\s+نمبر)?|فصل|سیر|ночь)re";
inline constexpr std::string_view internationalActWords = R"re(act|acte|acto|jornada)re";
inline constexpr std::string_view internationalSceneWords = R"re(scene|scène|escena)re";
inline constexpr std::string_view internationalVolumeWords = R"re(volumen|volume|vol\.?|tomo|tome|band|cilt|том|nide|tập|tap|quyển|quyen|jilid|खंड|खण्ड|খণ্ড|جلد|เล่ม(?:ที่)?)re";
inline constexpr std::string_view internationalPartWords = R"re(partie|parte|part|teil|kısım|kisim|часть|osa|phần|phan|bagian|भाग|পর্ব|অংশ|حصہ|ภาค(?:ที่)?|الجزء)re";
inline constexpr std::string_view internationalBookWords = R"re(book|libro|livro|livre|buch|kitap|книга|kirja|buku|पुस्तक|পুস্তক|کتاب|الكتاب)re";
inline constexpr std::string_view chapterMentionPattern = R"re((?:chapter|capítulo|capitulo)\s*[\p{L}\p{M}\p{Nd}]+)re";
// The space after the marks is optional. Only six marks are consumed, so a seventh ends up in the
// captured text.
inline constexpr std::string_view markdownHeadingPattern = R"re(^#{1,6}\s*(.+)$)re";
inline constexpr std::string_view numberedUnitPattern = R"re(^第?\s*([0-9０-９零〇○一二三四五六七八九十百千万两壹贰叁肆伍陆柒捌玖拾佰仟]+)\s*([章节節回卷集部篇话話巻編编])\s*.*$)re";
// "正文卷 12 归来" captures 正文, 卷 and 12. The name is required, so "卷 12" does not match here.
inline constexpr std::string_view namedVolumePattern = R"re(^([^，。！？；,;!?\r\n]{1,20}?)([卷部集巻編编])\s*(?:第\s*)?([0-9０-９零〇○一二三四五六七八九十百千万两壹贰叁肆伍陆柒捌玖拾佰仟]+)(?:$|[\t \u3000]+.+|[:：\-—]\s*.+)$)re";
inline constexpr std::string_view leadingWordPattern = R"re(^(?:chapter|book|volume|part|act|scene|capítulo|capitulo|libro|tratado|tranco|discurso|prólogo|prologo|preface|introduction)\b)re";
inline constexpr std::string_view trailingNumberPattern = R"re(\s+(?:\d+|[IVXLCDM]+)\s*$)re";
inline constexpr std::string_view specialTitleTable[] = {"序", "序章", "楔子", "引子", "前言", "正文", "终章", "尾声", "后记", "番外", "外传", "附录", "Prologue", "Epilogue", "Preface", "Introduction", "Afterword", "Prólogo", "Epílogo", "Prefacio", "Introducción", "Prefácio", "Introdução", "Prolog", "Epilog", "Vorwort", "Einleitung", "Nachwort", "Prologo", "Epilogo", "Prefazione", "Introduzione", "Prologi", "Epilogi", "Esipuhe", "Johdanto", "Jälkisanat", "Пролог", "Эпилог", "Предисловие", "Введение", "Послесловие", "前書き", "Утро", "はじめに", "終章", "あとがき", "프롤로그", "에필로그", "서문", "Lời mở đầu", "Lời nói đầu", "Kata Pengantar", "Önsöz", "Giriş", "Sonsöz", "บทนำ", "คำนำ", "บทส่งท้าย", "مقدمة", "تمهيد", "توطئة", "خاتمة", "الجزء الأخير", "भूमिका", "प्रस्तावना", "उपसंहार", "ভূমিকা", "উপক্রমণিকা", "উপসংহার", "دیباچہ", "مقدمہ", "تعارف", "خاتمہ", "اختتام"};
// Entries must be spelled as in specialTitleTable, because the lookup compares them without case
// folding.
inline constexpr std::string_view startOnlyTitleTable[] = {"序", "序章", "楔子", "引子", "前言", "正文", "Prologue", "Preface", "Introduction"};
inline constexpr std::string_view particleCharacters = "でのはをにがとへもや的中在为為是与與和对對以由从從到把被让讓将將而了着著过過吗嗎呢啊吧";

} // namespace reader::chapters
