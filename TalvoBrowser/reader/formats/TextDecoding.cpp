#include "reader/formats/ReaderDocument.h"
#include "reader/formats/TextEncodingDetection.h"
#include "reader/text/Unicode.h"

#include <unicode/ucnv.h>
#include <unicode/uchar.h>

#include <glib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <thread>

namespace reader {
namespace {

constexpr std::size_t readabilitySampleScalars = 8192;

const char* converterName(ReaderDocument::TextEncoding encoding) {
  switch (encoding) {
    case ReaderDocument::TextEncoding::utf8: return "UTF-8";
    case ReaderDocument::TextEncoding::gb18030: return "GB18030";
    case ReaderDocument::TextEncoding::big5: return "Big5";
    case ReaderDocument::TextEncoding::isoLatin1: return "ISO-8859-1";
    case ReaderDocument::TextEncoding::utf16LittleEndian: return "UTF-16LE";
    case ReaderDocument::TextEncoding::utf16BigEndian: return "UTF-16BE";
    case ReaderDocument::TextEncoding::shiftJIS: return "Shift_JIS";
    case ReaderDocument::TextEncoding::eucKR: return "EUC-KR";
    case ReaderDocument::TextEncoding::windows1251: return "windows-1251";
    case ReaderDocument::TextEncoding::windows1252: return "windows-1252";
  }
  return "UTF-8";
}

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Converts one piece to UTF-8, or nothing when a byte sequence is not valid
// in the encoding (the converter stops instead of substituting).
std::optional<std::string> convertPiece(std::string_view data, ReaderDocument::TextEncoding encoding) {
  UErrorCode status = U_ZERO_ERROR;
  Converter source(ucnv_open(converterName(encoding), &status));
  if (U_FAILURE(status)) return std::nullopt;
  Converter target(ucnv_open("UTF-8", &status));
  if (U_FAILURE(status)) return std::nullopt;
  ucnv_setToUCallBack(source.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  ucnv_setFromUCallBack(target.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  if (U_FAILURE(status)) return std::nullopt;

  // Output straight into the result, grown when the converter asks for room.
  std::string out(data.size() + data.size() / 2 + 64, '\0');
  std::size_t written = 0;
  std::array<UChar, 8192> pivot{};
  UChar* pivotSource = pivot.data();
  UChar* pivotTarget = pivot.data();
  const char* in = data.data();
  const char* inEnd = data.data() + data.size();
  bool reset = true;
  while (true) {
    char* outPtr = out.data() + written;
    status = U_ZERO_ERROR;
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

// Large data is converted in pieces on several threads. A piece ends just
// after a line feed: in every byte-oriented candidate a line feed is a whole
// character on its own, never part of another, so the pieces convert exactly
// as the whole would.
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

std::optional<std::string> convert(std::string_view data, ReaderDocument::TextEncoding encoding) {
  const bool byteOriented = encoding != ReaderDocument::TextEncoding::utf16LittleEndian &&
                            encoding != ReaderDocument::TextEncoding::utf16BigEndian;
  // Processors this process may run on (affinity respected), at most four.
  const std::size_t threads = std::clamp<std::size_t>(static_cast<std::size_t>(g_get_num_processors()), 1, 4);
  if (!byteOriented || threads < 2 || data.size() < parallelThreshold) return convertPiece(data, encoding);

  const auto pieces = splitAtLineFeeds(data, threads);
  std::vector<std::optional<std::string>> results(pieces.size());
  {
    std::vector<std::jthread> workers;
    for (std::size_t k = 1; k < pieces.size(); ++k)
      workers.emplace_back([&, k] { results[k] = convertPiece(pieces[k], encoding); });
    results[0] = convertPiece(pieces[0], encoding);
  }
  std::size_t total = 0;
  for (const auto& r : results) {
    if (!r) return std::nullopt;
    total += r->size();
  }
  std::string out = std::move(*results[0]);
  out.reserve(total);
  for (std::size_t k = 1; k < results.size(); ++k) out += *results[k];
  return out;
}

std::optional<ReaderDocument::TextEncoding> encodingNamed(std::string_view converter) {
  using Encoding = ReaderDocument::TextEncoding;
  for (const auto encoding : {Encoding::gb18030, Encoding::big5, Encoding::shiftJIS, Encoding::eucKR,
                              Encoding::windows1251, Encoding::windows1252, Encoding::isoLatin1})
    if (converter == converterName(encoding)) return encoding;
  return std::nullopt;
}

// UTF-16 without a byte order mark: line feeds, carriage returns and spaces
// stand as whole code units ("\n\0" little-endian), which no 8-bit text has,
// and at least four times as often in one byte order as in the other.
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

} // namespace

std::vector<ReaderDocument::TextEncoding> ReaderDocument::candidateEncodings(std::string_view data) {
  if (data.size() >= 2) {
    const auto b0 = static_cast<unsigned char>(data[0]);
    const auto b1 = static_cast<unsigned char>(data[1]);
    if (b0 == 0xFF && b1 == 0xFE) return {TextEncoding::utf16LittleEndian};
    if (b0 == 0xFE && b1 == 0xFF) return {TextEncoding::utf16BigEndian};
  }
  std::vector<TextEncoding> candidates;
  const auto add = [&](TextEncoding encoding) {
    if (std::find(candidates.begin(), candidates.end(), encoding) == candidates.end()) candidates.push_back(encoding);
  };
  if (const auto utf16 = unmarkedUtf16(data)) add(*utf16);
  add(TextEncoding::utf8);
  if (const auto detected = detectedLegacyEncoding(data)) {
    if (const auto encoding = encodingNamed(*detected)) add(*encoding);
  }
  for (const auto encoding : {TextEncoding::gb18030, TextEncoding::big5, TextEncoding::isoLatin1}) add(encoding);
  return candidates;
}

bool ReaderDocument::isReadableText(std::string_view text) {
  if (text.empty()) return false;
  std::size_t total = 0;
  std::size_t bad = 0;
  for (std::size_t i = 0; i < text.size() && total < readabilitySampleScalars;) {
    const char32_t c = text::nextCodePoint(text, i);
    ++total;
    if (c == 0x0A || c == 0x0D || c == 0x09 || c == 0x0C) continue;
    const auto type = u_charType(static_cast<UChar32>(c));
    if (type == U_CONTROL_CHAR || type == U_FORMAT_CHAR) ++bad;
  }
  return bad * 100 < total * 2;
}

std::expected<std::string, ReaderDocumentError> ReaderDocument::decodeText(std::string_view data) {
  if (data.size() > maximumTextBytes) return std::unexpected(ReaderDocumentError::fileTooLarge);
  for (const auto encoding : candidateEncodings(data)) {
    auto converted = convert(data, encoding);
    if (!converted) continue;
    std::string text = clean(std::move(*converted));
    if (isReadableText(text)) return text;
  }
  return std::unexpected(ReaderDocumentError::noReadableText);
}

} // namespace reader
