#include "reader/formats/ReaderDocument.h"
#include "reader/text/Unicode.h"

#include <unicode/ucnv.h>
#include <unicode/uchar.h>

#include <array>
#include <memory>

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
  }
  return "UTF-8";
}

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Converts the whole data to UTF-8, or nothing when a byte sequence is not
// valid in the encoding (the converter stops instead of substituting).
std::optional<std::string> convert(std::string_view data, ReaderDocument::TextEncoding encoding) {
  UErrorCode status = U_ZERO_ERROR;
  Converter source(ucnv_open(converterName(encoding), &status));
  if (U_FAILURE(status)) return std::nullopt;
  Converter target(ucnv_open("UTF-8", &status));
  if (U_FAILURE(status)) return std::nullopt;
  ucnv_setToUCallBack(source.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  ucnv_setFromUCallBack(target.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  if (U_FAILURE(status)) return std::nullopt;

  std::string out;
  out.reserve(data.size() + data.size() / 2);
  std::array<UChar, 4096> pivot{};
  UChar* pivotSource = pivot.data();
  UChar* pivotTarget = pivot.data();
  std::array<char, 65536> buffer{};
  const char* in = data.data();
  const char* inEnd = data.data() + data.size();
  bool reset = true;
  while (true) {
    char* outPtr = buffer.data();
    status = U_ZERO_ERROR;
    ucnv_convertEx(target.get(), source.get(), &outPtr, buffer.data() + buffer.size(), &in, inEnd, pivot.data(),
                   &pivotSource, &pivotTarget, pivot.data() + pivot.size(), reset, true, &status);
    reset = false;
    out.append(buffer.data(), static_cast<std::size_t>(outPtr - buffer.data()));
    if (status == U_BUFFER_OVERFLOW_ERROR) continue;
    if (U_FAILURE(status)) return std::nullopt;
    return out;
  }
}

bool isTrimmed(char32_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029 || c == 0xFEFF;
}

// Trims line breaks and byte-order marks at both ends and turns CR LF and CR
// into LF.
std::string clean(std::string_view converted) {
  const auto trimmed = text::trim(converted, isTrimmed);
  std::string out;
  out.reserve(trimmed.size());
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    const char ch = trimmed[i];
    if (ch != '\r') {
      out.push_back(ch);
      continue;
    }
    out.push_back('\n');
    if (i + 1 < trimmed.size() && trimmed[i + 1] == '\n') ++i;
  }
  return out;
}

} // namespace

std::vector<ReaderDocument::TextEncoding> ReaderDocument::candidateEncodings(std::string_view data) {
  if (data.size() >= 2) {
    const auto b0 = static_cast<unsigned char>(data[0]);
    const auto b1 = static_cast<unsigned char>(data[1]);
    if (b0 == 0xFF && b1 == 0xFE) return {TextEncoding::utf16LittleEndian};
    if (b0 == 0xFE && b1 == 0xFF) return {TextEncoding::utf16BigEndian};
  }
  return {TextEncoding::utf8, TextEncoding::gb18030, TextEncoding::big5, TextEncoding::isoLatin1};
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
    const auto converted = convert(data, encoding);
    if (!converted) continue;
    std::string text = clean(*converted);
    if (isReadableText(text)) return text;
  }
  return std::unexpected(ReaderDocumentError::noReadableText);
}

} // namespace reader
