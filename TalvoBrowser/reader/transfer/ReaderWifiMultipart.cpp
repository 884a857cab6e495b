/*
 * Finds the uploaded file inside a form body and cuts it out, working on offsets into the body
 * until the last step. Both overloads of parseReaderWifiMultipartUpload share findFile, which
 * takes the boundary from the content type, walks the parts until one has a file name, and checks
 * the cleaned name, the format and the size. They differ in how the content leaves the request:
 * one copies the slice, the other trims the moved buffer. readerWifiArrivingFileName reuses the
 * same name steps on a body that is still incomplete, without knowing its boundary. No state is
 * kept between calls.
 */
#include "reader/transfer/ReaderWifiMultipart.h"

#include <glib.h>

#include <cstring>
#include <vector>

#include "foundation/AsciiText.h"

namespace {

constexpr std::string_view mediaType = "multipart/form-data";
constexpr std::string_view boundaryParameter = "boundary=";
constexpr std::string_view headerEnd = "\r\n\r\n";
// Matched exactly as written, with lower-case letters and the opening quote: a name sent without
// quotes, or as filename*=, does not make a part a file.
constexpr std::string_view fileNameStart = "filename=\"";
// RFC 2046 allows at most 70 characters; a longer one is not a boundary.
constexpr std::size_t maximumBoundaryLength = 70;

// glibc's memmem is linear in the text whatever the pattern, unlike a naive
// search that hostile content (long runs of a boundary's prefix) makes slow.
std::size_t findBytes(std::string_view text, std::string_view pattern, std::size_t from) {
  // `from` may equal the size, which searches an empty rest; beyond it, the subtraction below
  // would wrap around.
  if (from > text.size()) return std::string_view::npos;
  const void* found = memmem(text.data() + from, text.size() - from, pattern.data(), pattern.size());
  // The position counts from the start of `text`, not from `from`, so callers can use it as an
  // offset into the whole body.
  return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : std::string_view::npos;
}

// Spaces and tabs around header names and values.
std::string_view trimmedBlanks(std::string_view text) { return foundation::trimmingCharacters(text, " \t"); }

// Keeps empty pieces and returns at least one, even for empty text: "a;;b" gives "a", "" and "b".
// boundaryOf relies on that when it takes front(). The pieces are views into `text`, which has to
// outlive them.
std::vector<std::string_view> pieces(std::string_view text, char separator) {
  std::vector<std::string_view> result;
  std::size_t start = 0;
  while (true) {
    const auto at = text.find(separator, start);
    result.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return result;
    start = at + 1;
  }
}

// The first boundary parameter decides: when its value is empty or too long, the result is none,
// even if another one follows.
std::optional<std::string> boundaryOf(std::string_view contentType) {
  const auto parts = pieces(contentType, ';');
  if (foundation::asciiLowercased(trimmedBlanks(parts.front())) != mediaType) return std::nullopt;
  for (const auto part : parts) {
    const auto piece = trimmedBlanks(part);
    // Lower-cases a copy for the comparison alone. The value is cut from the original piece,
    // because the boundary has to match the body byte for byte, case included.
    if (!foundation::asciiLowercased(piece.substr(0, boundaryParameter.size())).starts_with(boundaryParameter))
      continue;
    auto boundary = piece.substr(boundaryParameter.size());
    while (!boundary.empty() && boundary.front() == '"') boundary.remove_prefix(1);
    while (!boundary.empty() && boundary.back() == '"') boundary.remove_suffix(1);
    if (boundary.empty() || boundary.size() > maximumBoundaryLength) return std::nullopt;
    return std::string(boundary);
  }
  return std::nullopt;
}

// The captured run of `filename="([^"]*)"`, anywhere in the block.
std::optional<std::string_view> rawFileName(std::string_view headers) {
  // The first match wins and the result is a view into `headers`. An empty name between the quotes
  // is still a name here; findFile refuses it after cleaning.
  const auto start = headers.find(fileNameStart);
  if (start == std::string_view::npos) return std::nullopt;
  const auto valueStart = start + fileNameStart.size();
  // Without a closing quote here, no later start has one either.
  const auto end = headers.find('"', valueStart);
  if (end == std::string_view::npos) return std::nullopt;
  return headers.substr(valueStart, end - valueStart);
}

// Whether every character is U+0000 to U+00FF; their bytes then go to `latin1`.
bool latin1Bytes(std::string_view utf8, std::string& latin1) {
  // The text must already be valid UTF-8, since g_utf8_get_char does not check it. When the result
  // is false, `latin1` may hold the characters before the one that failed, so the caller drops it.
  const char* at = utf8.data();
  const char* end = utf8.data() + utf8.size();
  while (at < end) {
    const gunichar c = g_utf8_get_char(at);
    if (c > 0xFF) return false;
    // Example: "é" sent as the bytes C3 A9 and misread is U+00C3 U+00A9; writing each as one byte
    // gives C3 A9 back, which is valid UTF-8 for "é". A correct "é" is U+00E9 and gives the lone
    // byte E9, which is not valid UTF-8, so the caller keeps the name as it was.
    latin1.push_back(static_cast<char>(c));
    at = g_utf8_next_char(at);
  }
  return true;
}

// Format characters are invisible but can change how a name looks, as the one that turns the text
// direction round does (U+202E).
bool isControlOrFormat(gunichar c) {
  const auto type = g_unichar_type(c);
  return type == G_UNICODE_CONTROL || type == G_UNICODE_FORMAT;
}

} // namespace

std::optional<std::size_t> readerWifiPartContentEnd(std::string_view body, std::size_t start,
                                                    std::string_view delimiter) {
  // An empty delimiter would match at `from` itself and leave `from` unchanged, so the loop would
  // not end.
  if (delimiter.empty()) return std::nullopt;
  std::size_t from = start;
  while (from <= body.size()) {
    const auto match = findBytes(body, delimiter, from);
    if (match == std::string_view::npos) return std::nullopt;
    const auto after = match + delimiter.size();
    // Too few bytes follow to tell a delimiter from content, and a later match would have even
    // fewer.
    if (body.size() - after < 2) return std::nullopt;
    const auto next = body.substr(after, 2);
    // Content may hold the delimiter as the start of something longer. With the boundary "ab", a
    // content line "--abc" is followed by "c" and is passed over, while "--ab" with a line break
    // or "--" after it ends the part.
    if (next == "\r\n" || next == "--") return match;
    from = after;
  }
  return std::nullopt;
}

// The result can be empty, "." or ".."; findFile turns these away, so another caller has to decide
// about them itself.
std::string readerWifiSanitizedFileName(std::string_view given) {
  std::string name(given);
  // Text that is not UTF-8 has no characters to keep.
  if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) return {};
  // UTF-8 bytes read as Latin-1 characters: decode them again.
  if (std::string bytes;
      latin1Bytes(name, bytes) && g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr))
    name = std::move(bytes);
  // Both kinds of separator become one before the split, so "C:\books\a.txt" and "books/a.txt"
  // both give "a.txt". This comes after the repair above, so that separators are looked for in the
  // final characters.
  for (auto& c : name)
    if (c == '\\') c = '/';
  // Empty pieces are passed over, so "books/" gives "books" and "//" gives nothing. `last` points
  // into `name`, which must not change from here on.
  std::string_view last;
  for (const auto piece : pieces(name, '/'))
    if (!piece.empty()) last = piece;
  std::string cleaned;
  for (const char* at = last.data(); at < last.data() + last.size();) {
    const char* next = g_utf8_next_char(at);
    if (!isControlOrFormat(g_utf8_get_char(at))) cleaned.append(at, static_cast<std::size_t>(next - at));
    at = next;
  }
  // White space and line breaks at both ends.
  std::size_t begin = 0, end = cleaned.size();
  // Trimming follows the removal of control characters, because one of them at the edge could hide
  // a space behind it. It goes character by character, since white space such as U+3000 takes
  // three bytes.
  while (begin < end) {
    const gunichar c = g_utf8_get_char(cleaned.data() + begin);
    if (!g_unichar_isspace(c)) break;
    begin = static_cast<std::size_t>(g_utf8_next_char(cleaned.data() + begin) - cleaned.data());
  }
  while (end > begin) {
    const char* previous = g_utf8_find_prev_char(cleaned.data() + begin, cleaned.data() + end);
    if (!previous || !g_unichar_isspace(g_utf8_get_char(previous))) break;
    end = static_cast<std::size_t>(previous - cleaned.data());
  }
  return cleaned.substr(begin, end - begin);
}

// Example with a limit of 10: "abcdefghijkl.txt" has 16 bytes and its extension 4, within half of
// 10, so 6 bytes stay for the stem and the result is "abcdef.txt". A dot at the very start does
// not begin an extension.
std::string readerWifiShortenedFileName(std::string_view name, std::size_t maximumBytes) {
  if (name.size() <= maximumBytes) return std::string(name);
  const auto dot = name.rfind('.');
  // An extension longer than half the room is cut like the rest.
  const bool keepsExtension = dot != std::string_view::npos && dot > 0 && name.size() - dot <= maximumBytes / 2;
  const std::string_view extension = keepsExtension ? name.substr(dot) : std::string_view();
  // The whole name is over the limit, so the stem is longer than the room left for it, and reading
  // stem[end] below stays inside it.
  const std::string_view stem = keepsExtension ? name.substr(0, dot) : name;
  // Cut on a character boundary, then drop the white space the cut left at the end.
  std::size_t end = maximumBytes - extension.size();
  while (end > 0 && (static_cast<unsigned char>(stem[end]) & 0xC0) == 0x80) --end;
  while (end > 0) {
    const char* previous = g_utf8_find_prev_char(stem.data(), stem.data() + end);
    if (!previous || !g_unichar_isspace(g_utf8_get_char(previous))) break;
    end = static_cast<std::size_t>(previous - stem.data());
  }
  return std::string(stem.substr(0, end)) + std::string(extension);
}

namespace {

// Offsets rather than views: they still hold after the body's string has been moved, which the
// overload taking the request by rvalue relies on.
struct FoundFile {
  std::string fileName;
  std::size_t contentStart;
  std::size_t contentEnd;
};

std::expected<FoundFile, ReaderWifiImportError> findFile(const ReaderWifiRequest& request,
                                                         ReaderWifiImportTarget target) {
  const auto boundary = boundaryOf(request.header("content-type"));
  if (!boundary) return std::unexpected(ReaderWifiImportError::invalidRequest);
  // The opening has no line break before it, because the first delimiter may be the body's very
  // first bytes. The closing includes one, as the CR LF before a delimiter belongs to the
  // delimiter and not to the file.
  const std::string opening = "--" + *boundary;
  const std::string closing = "\r\n--" + *boundary;
  const std::string_view body = request.body;
  std::size_t offset = 0;
  while (true) {
    const auto delimiter = findBytes(body, opening, offset);
    if (delimiter == std::string_view::npos) return std::unexpected(ReaderWifiImportError::invalidRequest);
    const auto headersStart = delimiter + opening.size();
    // After the last delimiter there is normally no further blank line, so a form without a file
    // ends here as an invalid request.
    const auto headersEnd = findBytes(body, headerEnd, headersStart);
    if (headersEnd == std::string_view::npos) return std::unexpected(ReaderWifiImportError::invalidRequest);
    std::string_view headers = body.substr(headersStart, headersEnd - headersStart);
    // Headers that are not UTF-8 count as having no file name, so the part is skipped and the
    // search goes on.
    if (!g_utf8_validate(headers.data(), static_cast<gssize>(headers.size()), nullptr)) headers = {};
    const auto contentStart = headersEnd + headerEnd.size();
    offset = contentStart;
    const auto name = rawFileName(headers);
    // An ordinary form field: the next delimiter is looked for from this part's content on.
    if (!name) continue;
    const auto contentEnd = readerWifiPartContentEnd(body, contentStart, closing);
    if (!contentEnd) return std::unexpected(ReaderWifiImportError::invalidRequest);
    auto fileName =
        readerWifiShortenedFileName(readerWifiSanitizedFileName(*name), ReaderWifiLimits::maximumFileNameBytes);
    if (fileName.empty() || fileName == "." || fileName == "..")
      return std::unexpected(ReaderWifiImportError::invalidRequest);
    // The format is judged on the shortened name, the one the upload carries, so a name whose long
    // extension was cut is judged by what is left.
    if (!readerWifiAccepts(fileName, target)) return std::unexpected(ReaderWifiImportError::unsupportedFormat);
    // The difference cannot wrap around, because the search for the end began at contentStart; an
    // empty file gives 0.
    if (*contentEnd - contentStart > ReaderWifiLimits::maximumFileBytes)
      return std::unexpected(ReaderWifiImportError::requestTooLarge);
    return FoundFile{std::move(fileName), contentStart, *contentEnd};
  }
}

} // namespace

std::expected<ReaderWifiUpload, ReaderWifiImportError> parseReaderWifiMultipartUpload(const ReaderWifiRequest& request,
                                                                                      ReaderWifiImportTarget target) {
  auto found = findFile(request, target);
  if (!found) return std::unexpected(found.error());
  return ReaderWifiUpload{std::move(found->fileName),
                          request.body.substr(found->contentStart, found->contentEnd - found->contentStart)};
}

std::expected<ReaderWifiUpload, ReaderWifiImportError> parseReaderWifiMultipartUpload(ReaderWifiRequest&& request,
                                                                                      ReaderWifiImportTarget target) {
  auto found = findFile(request, target);
  if (!found) return std::unexpected(found.error());
  // The content stays where it is: a fresh 50 MiB copy costs more than the whole parse.
  std::string data = std::move(request.body);
  // The tail goes first: erasing the front would shift the content and make contentEnd point too
  // far.
  data.erase(found->contentEnd);
  data.erase(0, found->contentStart);
  return ReaderWifiUpload{std::move(found->fileName), std::move(data)};
}

std::optional<std::string> readerWifiArrivingFileName(std::string_view bodyStart) {
  // The boundary line, then the part's headers up to their blank line.
  const auto firstLine = bodyStart.find("\r\n");
  if (firstLine == std::string_view::npos) return std::nullopt;
  // The search starts at the first line's own CR LF, so a part without headers, whose blank line
  // follows the boundary directly, is recognised too.
  const auto headersEnd = findBytes(bodyStart, headerEnd, firstLine);
  if (headersEnd == std::string_view::npos) return std::nullopt;
  const auto name = rawFileName(bodyStart.substr(firstLine, headersEnd - firstLine));
  if (!name) return std::nullopt;
  auto cleaned = readerWifiSanitizedFileName(*name);
  // Covers a name that is not UTF-8 as well, since cleaning turns it into an empty one.
  if (cleaned.empty()) return std::nullopt;
  return readerWifiShortenedFileName(cleaned, ReaderWifiLimits::maximumFileNameBytes);
}
