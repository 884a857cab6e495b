#include "reader/formats/TextDecoding.h"

#include "reader/formats/LanguageLegacyEncoding.h"
#include "reader/formats/ReaderDocument.h"
#include "reader/formats/TextEncodingDetection.h"
#include "reader/text/Unicode.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>

#include <glib.h>
#include <iconv.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>

namespace reader {
namespace {

constexpr std::size_t readabilitySampleScalars = 8192;

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Opens the encoding's converter and UTF-8's, both stopping at a byte
// sequence the encoding does not define instead of substituting.
std::optional<std::pair<Converter, Converter>> stoppingConverters(std::string_view encoding) {
  UErrorCode status = U_ZERO_ERROR;
  Converter source(ucnv_open(std::string(encoding).c_str(), &status));
  if (U_FAILURE(status)) return std::nullopt;
  Converter target(ucnv_open("UTF-8", &status));
  if (U_FAILURE(status)) return std::nullopt;
  ucnv_setToUCallBack(source.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  ucnv_setFromUCallBack(target.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  if (U_FAILURE(status)) return std::nullopt;
  return std::pair{std::move(source), std::move(target)};
}

struct IconvCloser {
  void operator()(iconv_t descriptor) const { iconv_close(descriptor); }
};

// Whether ICU has a converter of this name; VISCII and ISO-8859-16 are read
// with the C library's iconv instead.
bool icuConverts(std::string_view encoding) {
  UErrorCode status = U_ZERO_ERROR;
  const Converter converter(ucnv_open(std::string(encoding).c_str(), &status));
  return U_SUCCESS(status);
}

// Converts with iconv to UTF-8, or nothing when a byte sequence is not valid
// in the encoding or iconv does not know it.
std::optional<std::string> convertWithIconv(std::string_view data, std::string_view encoding) {
  const iconv_t opened = iconv_open("UTF-8", std::string(encoding).c_str());
  if (opened == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  const std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser> descriptor(opened);
  // Every byte of a single-byte encoding is at most three in UTF-8.
  std::string out(data.size() * 3 + 16, '\0');
  char* in = const_cast<char*>(data.data());
  std::size_t inLeft = data.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  if (iconv(descriptor.get(), &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}

// Converts one piece to UTF-8, or nothing when a byte sequence is not valid
// in the encoding.
std::optional<std::string> convertPiece(std::string_view data, ReaderDocument::TextEncoding encoding) {
  auto converters = stoppingConverters(encoding.converter);
  if (!converters) return std::nullopt;
  auto& [source, target] = *converters;

  // Output straight into the result, grown when the converter asks for room:
  // a letter of one byte takes two in UTF-8 in most alphabets, one of two
  // bytes three.
  const bool singleByte = ucnv_getMaxCharSize(source.get()) == 1;
  std::string out((singleByte ? data.size() * 2 : data.size() + data.size() / 2) + 64, '\0');
  std::size_t written = 0;
  std::array<UChar, 8192> pivot{};
  UChar* pivotSource = pivot.data();
  UChar* pivotTarget = pivot.data();
  const char* in = data.data();
  const char* inEnd = data.data() + data.size();
  bool reset = true;
  while (true) {
    char* outPtr = out.data() + written;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_convertEx(target.get(), source.get(), &outPtr, out.data() + out.size(), &in, inEnd, pivot.data(), &pivotSource,
                   &pivotTarget, pivot.data() + pivot.size(), reset, true, &status);
    reset = false;
    written = static_cast<std::size_t>(outPtr - out.data());
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(out.size() * 2);
      continue;
    }
    if (U_FAILURE(status)) return std::nullopt;
    out.resize(written);
    return out;
  }
}

constexpr std::size_t tooLittleRoom = static_cast<std::size_t>(-1);

// Asks for 2 MiB pages for the whole 2 MiB blocks of a large buffer about to
// be filled: tens of megabytes of fresh memory otherwise take thousands of
// page faults, which cost more than the conversion on a busy machine.
void preferLargePages(char* buffer, std::size_t size) {
  constexpr std::uintptr_t large = 2u << 20;
  const auto begin = (reinterpret_cast<std::uintptr_t>(buffer) + large - 1) & ~(large - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(buffer) + size) & ~(large - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Converts one piece into [out, outEnd): the bytes written, tooLittleRoom, or
// none when a byte sequence is not valid.
std::optional<std::size_t> convertPieceInto(std::string_view data, std::string_view encoding, char* out, char* outEnd) {
  auto converters = stoppingConverters(encoding);
  if (!converters) return std::nullopt;
  auto& [source, target] = *converters;
  char* outPtr = out;
  const char* in = data.data();
  UErrorCode status = U_ZERO_ERROR;
  ucnv_convertEx(target.get(), source.get(), &outPtr, outEnd, &in, data.data() + data.size(), nullptr, nullptr, nullptr,
                 nullptr, true, true, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) return tooLittleRoom;
  if (U_FAILURE(status)) return std::nullopt;
  return static_cast<std::size_t>(outPtr - out);
}

// Large data is converted in pieces on several threads. A piece ends just
// after a line feed: in every byte-oriented candidate without shift states a
// line feed is a whole character on its own, never part of another, so the
// pieces convert exactly as the whole would.
constexpr std::size_t parallelThreshold = 4 * 1024 * 1024;

std::vector<std::string_view> splitAtLineFeeds(std::string_view data, std::size_t pieces) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t k = 1; k < pieces; ++k) {
    const std::size_t goal = data.size() * k / pieces;
    if (goal <= start) continue;
    const auto lf = data.find('\n', goal);
    if (lf == std::string_view::npos) break;
    out.push_back(data.substr(start, lf + 1 - start));
    start = lf + 1;
  }
  out.push_back(data.substr(start));
  return out;
}

// ISO 2022 and HZ switch character sets with escapes that hold across lines.
bool hasShiftStates(std::string_view converter) { return converter.starts_with("ISO-2022") || converter == "HZ"; }

std::optional<std::string> convert(std::string_view data, ReaderDocument::TextEncoding encoding) {
  using Encoding = ReaderDocument::TextEncoding;
  const bool byteOriented = encoding != Encoding::utf16LittleEndian && encoding != Encoding::utf16BigEndian &&
                            encoding != Encoding::utf32LittleEndian && encoding != Encoding::utf32BigEndian &&
                            !hasShiftStates(encoding.converter);
  // Processors this process may run on (affinity respected), at most four.
  if (!icuConverts(encoding.converter)) return convertWithIconv(data, encoding.converter);
  const std::size_t threads = std::clamp<std::size_t>(static_cast<std::size_t>(g_get_num_processors()), 1, 4);
  if (!byteOriented || threads < 2 || data.size() < parallelThreshold) return convertPiece(data, encoding);

  // Every piece converts into its own stretch of one buffer, then the
  // stretches close up: fresh memory is touched once, by the thread that
  // fills it, and nothing is copied into a second buffer. No byte of any
  // candidate but a rare few becomes more than three in UTF-8: those convert
  // the whole data again in one piece.
  const auto pieces = splitAtLineFeeds(data, threads);
  std::vector<std::size_t> starts;
  std::size_t room = 0;
  for (const auto piece : pieces) {
    starts.push_back(room);
    room += piece.size() * 3 + 16;
  }
  std::vector<std::optional<std::size_t>> written(pieces.size());
  std::string out;
  out.resize_and_overwrite(room, [&](char* buffer, std::size_t size) {
    preferLargePages(buffer, size);
    {
      std::vector<std::jthread> workers;
      const auto convertOne = [&](std::size_t k) {
        written[k] = convertPieceInto(pieces[k], encoding.converter, buffer + starts[k],
                                      buffer + starts[k] + pieces[k].size() * 3 + 16);
      };
      for (std::size_t k = 1; k < pieces.size(); ++k) workers.emplace_back(convertOne, k);
      convertOne(0);
    }
    std::size_t end = 0;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      if (!written[k] || *written[k] == tooLittleRoom) return std::size_t{0};
      std::memmove(buffer + end, buffer + starts[k], *written[k]);
      end += *written[k];
    }
    return end;
  });
  for (const auto& piece : written) {
    if (!piece) return std::nullopt;
    if (*piece == tooLittleRoom) return convertPiece(data, encoding);
  }
  return out;
}

std::optional<ReaderDocument::TextEncoding> unmarkedUtf16(std::string_view data) {
  const std::string_view sample = data.substr(0, encodingDetectionSampleBytes);
  std::size_t little = 0;
  std::size_t big = 0;
  const auto isBreakOrSpace = [](char c) { return c == '\n' || c == '\r' || c == ' '; };
  for (std::size_t i = 0; i + 1 < sample.size(); i += 2) {
    if (sample[i + 1] == '\0' && isBreakOrSpace(sample[i])) ++little;
    if (sample[i] == '\0' && isBreakOrSpace(sample[i + 1])) ++big;
  }
  if (little > 0 && little >= 4 * big) return ReaderDocument::TextEncoding::utf16LittleEndian;
  if (big > 0 && big >= 4 * little) return ReaderDocument::TextEncoding::utf16BigEndian;
  return std::nullopt;
}

bool isTrimmed(char32_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029 || c == 0xFEFF;
}

// Trims line breaks and byte-order marks at both ends and turns CR LF and CR
// into LF.
std::string clean(std::string converted) {
  const auto trimmed = text::trim(converted, isTrimmed);
  const std::size_t begin = static_cast<std::size_t>(trimmed.data() - converted.data());
  const std::size_t length = trimmed.size();
  converted.resize(begin + length);
  converted.erase(0, begin);
  const std::size_t firstCR = converted.find('\r');
  if (firstCR == std::string::npos) return converted;
  std::size_t out = firstCR;
  for (std::size_t i = firstCR; i < converted.size(); ++i) {
    const char ch = converted[i];
    if (ch != '\r') {
      converted[out++] = ch;
      continue;
    }
    converted[out++] = '\n';
    if (i + 1 < converted.size() && converted[i + 1] == '\n') ++i;
  }
  converted.resize(out);
  return converted;
}

bool isReadable(std::string_view text, bool formatCharactersAreNoise) {
  if (text.empty()) return false;
  std::size_t total = 0;
  std::size_t bad = 0;
  for (std::size_t i = 0; i < text.size() && total < readabilitySampleScalars;) {
    const char32_t c = text::nextCodePoint(text, i);
    ++total;
    if (c == 0x0A || c == 0x0D || c == 0x09 || c == 0x0C) continue;
    const auto type = u_charType(static_cast<UChar32>(c));
    if (type == U_CONTROL_CHAR || (formatCharactersAreNoise && type == U_FORMAT_CHAR)) ++bad;
  }
  return bad * 100 < total * 2;
}

} // namespace

std::optional<std::string> convertedToUtf8(std::string_view data, std::string_view converter) {
  return convert(data, {converter});
}

std::vector<ReaderDocument::TextEncoding> ReaderDocument::candidateEncodings(std::string_view data,
                                                                             std::string_view languageTag) {
  if (data.starts_with(std::string_view("\xFF\xFE\0\0", 4))) return {TextEncoding::utf32LittleEndian};
  if (data.starts_with(std::string_view("\0\0\xFE\xFF", 4))) return {TextEncoding::utf32BigEndian};
  if (data.starts_with("\xFF\xFE")) return {TextEncoding::utf16LittleEndian};
  if (data.starts_with("\xFE\xFF")) return {TextEncoding::utf16BigEndian};
  std::vector<TextEncoding> candidates;
  const auto add = [&](TextEncoding encoding) {
    if (std::find(candidates.begin(), candidates.end(), encoding) == candidates.end()) candidates.push_back(encoding);
  };
  if (const auto utf16 = unmarkedUtf16(data)) add(*utf16);
  const auto detected = detectedLegacyEncoding(data);
  if (detected && hasShiftStates(*detected)) add({*detected});
  add(TextEncoding::utf8);
  if (detected) add({*detected});
  if (const auto language = legacyEncodingForLanguage(languageTag); isLatinScriptReadable(language, data))
    add({language});
  for (const auto encoding :
       {TextEncoding::gb18030, TextEncoding::big5, TextEncoding::windows1252, TextEncoding::isoLatin1})
    add(encoding);
  return candidates;
}

bool ReaderDocument::isReadableText(std::string_view text) { return isReadable(text, true); }

bool ReaderDocument::isReadableUtf8Text(std::string_view text) { return isReadable(text, false); }

std::expected<std::string, ReaderDocumentError> ReaderDocument::decodeText(std::string_view data) {
  return decodeText(data, readerLanguageTag());
}

std::expected<std::string, ReaderDocumentError> ReaderDocument::decodeText(std::string_view data,
                                                                           std::string_view languageTag) {
  if (data.size() > maximumTextBytes) return std::unexpected(ReaderDocumentError::fileTooLarge);
  for (const auto encoding : candidateEncodings(data, languageTag)) {
    auto converted = convert(data, encoding);
    if (!converted) continue;
    std::string text = clean(std::move(*converted));
    if (encoding == TextEncoding::utf8 ? isReadableUtf8Text(text) : isReadableText(text)) return text;
  }
  return std::unexpected(ReaderDocumentError::noReadableText);
}

} // namespace reader
