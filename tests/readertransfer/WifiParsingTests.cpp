// The Wi-Fi transfer's parsers over hostile input: request heads cut anywhere,
// content types, boundaries, names and sizes at and over the limits.
#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "language/AppLanguage.h"
#include "reader/transfer/ReaderWifiHTTPResponse.h"
#include "reader/transfer/ReaderWifiMultipart.h"
#include "reader/transfer/ReaderWifiRequest.h"
#include "reader/transfer/ReaderWifiTransferPage.h"

namespace {

using Outcome = ReaderWifiRequestReader::Outcome;

// Builds the request by hand, without the request reader, so that the multipart parser is tested
// alone.
ReaderWifiRequest multipart(std::string contentType, std::string body) {
  ReaderWifiRequest request{"POST", "/", {}, std::move(body)};
  // The key is in lower case, the form in which headers are looked up. An empty type leaves the
  // header out altogether, which is how the "no header" case is made.
  if (!contentType.empty()) request.headers["content-type"] = std::move(contentType);
  return request;
}

// A complete body with a single file part, closing delimiter included. Two of these joined
// therefore put the second part after the first one's closing delimiter.
std::string filePart(const std::string& boundary, const std::string& name, const std::string& content) {
  return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"book\"; filename=\"" + name +
         "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n--" + boundary + "--\r\n";
}

// For the tests whose subject is the body or the file name; its boundary matches the "XyZ" they
// pass to `filePart`.
constexpr const char* plainType = "multipart/form-data; boundary=XyZ";

std::expected<ReaderWifiUpload, ReaderWifiImportError>
parse(const std::string& type, const std::string& body, ReaderWifiImportTarget target = ReaderWifiImportTarget::books) {
  return parseReaderWifiMultipartUpload(multipart(type, body), target);
}

} // namespace

// The header's boundary and the one in the body are given separately, so a case can make them
// differ in nothing but letter case: "xyz" in the header does not find "XyZ" in the body.
TEST(WifiMultipartTest, ContentTypesAndBoundaries) {
  struct Case {
    const char* name;
    std::string type;
    std::string boundaryInBody;
    bool accepted;
  };
  // The type and the parameter name match in any letter case, while the boundary's value keeps its
  // own and loses its quotes: Boundary="AbC" finds parts that begin with --AbC. The two long
  // boundaries are the same in header and body, so their length alone decides: 70 characters pass,
  // 71 do not.
  const Case cases[] = {
      {"plain", plainType, "XyZ", true},
      {"mixed case, quoted, case kept", "Multipart/Form-Data; Boundary=\"AbC\"", "AbC", true},
      {"blanks around pieces", " multipart/form-data\t;\tboundary=XyZ ", "XyZ", true},
      {"boundary case matters", "multipart/form-data; boundary=xyz", "XyZ", false},
      {"no header", "", "XyZ", false},
      {"another media type", "text/plain; boundary=XyZ", "XyZ", false},
      {"media type with suffix", "multipart/form-data-x; boundary=XyZ", "XyZ", false},
      {"no boundary", "multipart/form-data", "XyZ", false},
      {"empty boundary", "multipart/form-data; boundary=", "XyZ", false},
      {"only quotes", "multipart/form-data; boundary=\"\"", "XyZ", false},
      {"boundary over 70 characters", "multipart/form-data; boundary=" + std::string(71, 'b'), std::string(71, 'b'),
       false},
      {"boundary of 70 characters", "multipart/form-data; boundary=" + std::string(70, 'b'), std::string(70, 'b'),
       true},
  };
  for (const auto& c : cases) {
    const auto result = parse(c.type, filePart(c.boundaryInBody, "a.txt", "hello"));
    EXPECT_EQ(result.has_value(), c.accepted) << c.name;
    // The check above lets the test go on after a mismatch, so both branches look at the result
    // again before they read its data or its error.
    if (c.accepted && result) {
      EXPECT_EQ(result->data, "hello") << c.name;
    } else if (!c.accepted && !result) {
      EXPECT_EQ(result.error(), ReaderWifiImportError::invalidRequest) << c.name;
    }
  }
}

TEST(WifiMultipartTest, HostileBodies) {
  // A part without a file name. It ends after its line break with no closing delimiter, so a case
  // can put either another part or the end behind it.
  const std::string field = "--XyZ\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nhi\r\n";
  struct Case {
    const char* name;
    std::string body;
    // The file's content when the body is accepted, otherwise the error it must give.
    std::expected<std::string, ReaderWifiImportError> content;
  };
  // A delimiter counts only with "--" or a line break right behind it. In
  // "a\r\n--XyZ!b\r\n--XyZc--" the two lookalikes are followed by "!" and "c", so they stay part
  // of the content. For the same reason a body that stops straight after "--XyZ" has no end and is
  // refused. An empty file is still a file: its content is "" and not an error.
  const Case cases[] = {
      {"a field, then the file", field + filePart("XyZ", "a.txt", "file"), "file"},
      {"only a field", field + "--XyZ--\r\n", std::unexpected(ReaderWifiImportError::invalidRequest)},
      {"empty name", filePart("XyZ", "", "x"), std::unexpected(ReaderWifiImportError::invalidRequest)},
      {"name of dots", filePart("XyZ", "..", "x"), std::unexpected(ReaderWifiImportError::invalidRequest)},
      {"name of slashes", filePart("XyZ", "///", "x"), std::unexpected(ReaderWifiImportError::invalidRequest)},
      {"no closing delimiter", "--XyZ\r\nContent-Disposition: form-data; filename=\"a.txt\"\r\n\r\nabc",
       std::unexpected(ReaderWifiImportError::invalidRequest)},
      {"delimiter at the very end", "--XyZ\r\nContent-Disposition: form-data; filename=\"a.txt\"\r\n\r\nabc\r\n--XyZ",
       std::unexpected(ReaderWifiImportError::invalidRequest)},
      {"no header end", "--XyZ\r\nContent-Disposition: form-data; filename=\"a.txt\"\r\nabc\r\n--XyZ--",
       std::unexpected(ReaderWifiImportError::invalidRequest)},
      {"no delimiter at all", "just bytes", std::unexpected(ReaderWifiImportError::invalidRequest)},
      {"empty body", "", std::unexpected(ReaderWifiImportError::invalidRequest)},
      {"boundary inside the content", filePart("XyZ", "a.txt", "a\r\n--XyZ!b\r\n--XyZc--"), "a\r\n--XyZ!b\r\n--XyZc--"},
      {"empty file", filePart("XyZ", "a.txt", ""), ""},
      {"unclosed name quote", "--XyZ\r\nContent-Disposition: form-data; filename=\"a.txt\r\n\r\nx\r\n--XyZ--",
       std::unexpected(ReaderWifiImportError::invalidRequest)},
      {"name across header lines", "--XyZ\r\nX: filename=\"a\r\nb.txt\"\r\n\r\nx\r\n--XyZ--", "x"},
      {"later file parts ignored", filePart("XyZ", "a.txt", "first") + filePart("XyZ", "b.txt", "second"), "first"},
      {"part headers not UTF-8", "--XyZ\r\nContent-Disposition: filename=\"a\xff.txt\"\r\n\r\nx\r\n--XyZ--",
       std::unexpected(ReaderWifiImportError::invalidRequest)},
  };
  for (const auto& c : cases) {
    const auto result = parse(plainType, c.body);
    // Stops the test on a mismatch, because the lines below read a value or an error from both
    // sides and one of them would not have it.
    ASSERT_EQ(result.has_value(), c.content.has_value()) << c.name;
    if (result)
      EXPECT_EQ(result->data, *c.content) << c.name;
    else
      EXPECT_EQ(result.error(), c.content.error()) << c.name;
  }
}

// The checks run in the order name, format, size, and the first that fails gives the error. An
// oversized big.pdf for books is therefore reported as unsupported, and an oversized file without
// a name as an invalid request.
TEST(WifiMultipartTest, NamesFormatsAndSizesInTheirOrder) {
  // The limit applies to the file's content and not to the body around it: with its delimiters and
  // headers, the body for this content is longer than the limit and must still pass.
  const std::string atLimit(ReaderWifiLimits::maximumFileBytes, 'a');
  const std::string overLimit(ReaderWifiLimits::maximumFileBytes + 1, 'a');
  struct Case {
    const char* name;
    std::string fileName;
    // A pointer, so that the cases share the two very large strings instead of each holding a
    // copy. The strings are declared before the table and outlive it.
    const std::string* content;
    ReaderWifiImportTarget target;
    std::expected<std::string, ReaderWifiImportError> cleaned;
  };
  const std::string small = "x";
  const auto books = ReaderWifiImportTarget::books;
  const auto downloads = ReaderWifiImportTarget::downloads;
  const auto unsupported = std::unexpected(ReaderWifiImportError::unsupportedFormat);
  const auto tooLarge = std::unexpected(ReaderWifiImportError::requestTooLarge);
  // Folders are cut off with either kind of slash, so "C:\books\Novel.TXT" gives "Novel.TXT", and
  // its upper-case extension still counts as a book. In ".epub" the leading dot starts the name,
  // not an extension. The same a.pdf is refused for books and taken for downloads.
  const Case cases[] = {
      {"windows path", "C:\\books\\Novel.TXT", &small, books, "Novel.TXT"},
      {"climbing path", "../../a.txt", &small, books, "a.txt"},
      {"pdf for books", "a.pdf", &small, books, unsupported},
      {"pdf for downloads", "a.pdf", &small, downloads, "a.pdf"},
      {"no extension", "README", &small, books, unsupported},
      {"hidden file", ".epub", &small, books, unsupported},
      {"exactly the limit", "big.epub", &atLimit, books, "big.epub"},
      {"one byte over", "big.epub", &overLimit, books, tooLarge},
      {"format before size", "big.pdf", &overLimit, books, unsupported},
      {"name before format", "", &overLimit, books, std::unexpected(ReaderWifiImportError::invalidRequest)},
  };
  for (const auto& c : cases) {
    const auto result = parse(plainType, filePart("XyZ", c.fileName, *c.content), c.target);
    // The branches below dereference the expected name or error, so both sides have to agree
    // first.
    ASSERT_EQ(result.has_value(), c.cleaned.has_value()) << c.name;
    if (result) {
      EXPECT_EQ(result->fileName, *c.cleaned) << c.name;
      // An equal size shows that nothing was cut from the content and that no delimiter bytes were
      // left on it.
      EXPECT_EQ(result->data.size(), c.content->size()) << c.name;
    } else {
      EXPECT_EQ(result.error(), c.cleaned.error()) << c.name;
    }
  }
}

TEST(WifiMultipartTest, SanitizedNames) {
  struct Case {
    std::string raw;
    std::string cleaned;
  };
  // Control characters vanish inside a name and white space goes at its ends. In the misread case,
  // the characters U+00E4, U+00B9 and U+00A6 become the single bytes E4 B9 A6, which are valid
  // UTF-8 for one Chinese character, so that reading wins. The é of "café" would become the lone
  // byte E9, which is not valid, so the name stays. Input that is not UTF-8 gives an empty name.
  const Case cases[] = {
      {"a\tb.txt", "ab.txt"},
      {"  spaced.txt \n", "spaced.txt"},
      {"a\xe2\x80\x8b"
       "b.txt",
       "ab.txt"}, // a zero-width space is a format character
      {"dir/sub/", "sub"},
      {"\\\\server\\share\\x.epub", "x.epub"},
      // "书.txt" whose UTF-8 bytes were read as Latin-1 characters.
      {"\xc3\xa4\xc2\xb9\xc2\xa6.txt", "\xe4\xb9\xa6.txt"},
      // Real Latin-1 text stays: its bytes alone are not UTF-8.
      {"caf\xc3\xa9.txt", "caf\xc3\xa9.txt"},
      {"\xe4\xb9\xa6.txt", "\xe4\xb9\xa6.txt"},
      {"not utf-8 \xff", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(readerWifiSanitizedFileName(c.raw), c.cleaned) << c.raw;
}

// The limit is in bytes and includes the extension, so the stem is what gets cut. One byte over
// means limit - 3 letters plus the four bytes of ".txt"; a single letter goes and the result is
// exactly at the limit.
TEST(WifiMultipartTest, LongNamesAreShortenedKeepingTheExtension) {
  const auto limit = ReaderWifiLimits::maximumFileNameBytes;
  const std::string han = "\xe4\xb9\xa6"; // three bytes
  struct Case {
    const char* name;
    std::string given;
    std::string expected;
  };
  // In the white space case the stem may keep limit - 4 bytes, which are limit - 5 letters and one
  // blank. The blank is trimmed, so the result is one byte under the limit. An extension that
  // could not fit by itself gets no special treatment: "a." and the first limit - 2 letters
  // remain.
  const Case cases[] = {
      {"at the limit", std::string(limit - 4, 'a') + ".txt", std::string(limit - 4, 'a') + ".txt"},
      {"one byte over", std::string(limit - 3, 'a') + ".txt", std::string(limit - 4, 'a') + ".txt"},
      {"far over", std::string(1000, 'a') + ".epub", std::string(limit - 5, 'a') + ".epub"},
      // Whole characters only, and no white space left before the extension.
      {"cut inside a character",
       "x" +
           [&] {
             std::string many;
             // 200 characters of three bytes make 600, with "x" and ".txt" 605 in all. The single
             // "x" shifts the characters by one byte, so that a cut by bytes can land inside one.
             for (int i = 0; i < 200; ++i) many += han;
             return many;
           }() +
           ".txt",
       "x" +
           [&] {
             // Works out the expected stem: whole characters are added while "x" (1 byte), the
             // characters and ".txt" (4 bytes) still fit. Up to two bytes of the limit can stay
             // unused.
             std::string kept;
             while (1 + kept.size() + han.size() + 4 <= limit) kept += han;
             return kept;
           }() +
           ".txt"},
      {"white space at the cut", std::string(limit - 5, 'a') + "   bbbb.txt", std::string(limit - 5, 'a') + ".txt"},
      {"an extension too long to keep", "a." + std::string(400, 'e'), "a." + std::string(limit - 2, 'e')},
  };
  for (const auto& c : cases) {
    const auto shortened = readerWifiShortenedFileName(c.given, limit);
    EXPECT_EQ(shortened, c.expected) << c.name;
    EXPECT_LE(shortened.size(), limit) << c.name;
    // Validates by length rather than up to a terminating zero; a character cut in half would fail
    // here.
    EXPECT_TRUE(g_utf8_validate(shortened.data(), static_cast<gssize>(shortened.size()), nullptr)) << c.name;
  }
  // An upload's name is shortened, not refused.
  const auto upload = parse(plainType, filePart("XyZ", std::string(300, 'n') + ".epub", "x"));
  // 300 letters and ".epub" come to 305 bytes. The parser has to accept the upload before its name
  // can be read.
  ASSERT_TRUE(upload.has_value());
  EXPECT_EQ(upload->fileName, std::string(limit - 5, 'n') + ".epub");
}

// The result is the offset at which the content ends, that is, where the line break before the
// delimiter starts. The second argument is where the search begins.
TEST(WifiMultipartTest, PartContentEnd) {
  const std::string delimiter = "\r\n--B";
  EXPECT_EQ(readerWifiPartContentEnd("ab\r\n--B--", 0, delimiter), 2u);
  // The delimiter at offset 2 is followed by "x" and passed over; the next one, at offset 8, is
  // followed by a line break and ends the content.
  EXPECT_EQ(readerWifiPartContentEnd("ab\r\n--Bx\r\n--B\r\n", 0, delimiter), 8u);
  // One dash does not make the closing "--", so there is no end here.
  EXPECT_EQ(readerWifiPartContentEnd("ab\r\n--B-", 0, delimiter), std::nullopt);
  // The delimiter starts at offset 2, so a search from 3 misses it.
  EXPECT_EQ(readerWifiPartContentEnd("ab\r\n--B--", 3, delimiter), std::nullopt);
  // A start beyond the end of the data is answered with nothing found instead of failing.
  EXPECT_EQ(readerWifiPartContentEnd("ab", 99, delimiter), std::nullopt);
}

// Whatever the point at which the bytes are split between two reads, the same request has to come
// out, even when the cut falls inside a line break, a header name or the length.
TEST(WifiRequestReaderTest, RequestsCutAnywhere) {
  // One request with many oddities: the method comes out in upper case, the query is dropped from
  // the path, the later of two equal headers wins although a blank precedes its colon, and the
  // line without a colon is skipped. The length of 4 takes "body" and leaves "EXTRA".
  const std::string request = "post /t/?lang=zh HTTP/1.1\r\nHost: h\r\nX-Dup: 1\r\nx-dup : 2 \r\nno colon "
                              "line\r\nContent-Length: 4\r\n\r\nbodyEXTRA";
  // Both ends are included: cut 0 starts with an empty read, and the last cut delivers everything
  // at once.
  for (std::size_t cut = 0; cut <= request.size(); ++cut) {
    ReaderWifiRequestReader reader(1000);
    auto first = reader.append(std::string_view(request).substr(0, cut));
    // From the cut right after "body" onwards the first read already completes the request. Its
    // outcome is kept then, because a reader that has delivered its request answers further bytes
    // with NeedMore.
    Outcome outcome = std::holds_alternative<ReaderWifiRequestReader::NeedMore>(first)
                          ? reader.append(std::string_view(request).substr(cut))
                          : std::move(first);
    const auto* parsed = std::get_if<ReaderWifiRequest>(&outcome);
    ASSERT_NE(parsed, nullptr) << "cut at " << cut;
    EXPECT_EQ(parsed->method, "POST");
    EXPECT_EQ(parsed->path, "/t/");
    EXPECT_EQ(parsed->header("x-dup"), "2");
    EXPECT_EQ(parsed->header("host"), "h");
    EXPECT_EQ(parsed->body, "body");
  }
}

// Each case gives the reader all its bytes in one call, so the outcome depends on the bytes, the
// cap and whether the peer has finished.
TEST(WifiRequestReaderTest, BadHeadsAndLimits) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t cap;
    bool peerFinished;
    std::variant<std::monostate, std::string, ReaderWifiImportError> expected; // monostate: still waiting
  };
  const auto invalid = ReaderWifiImportError::invalidRequest;
  const auto tooLarge = ReaderWifiImportError::requestTooLarge;
  // An unusable length and one that is too big are different errors: "-1", "+3" and "3, 3" are bad
  // requests, while a digit string too long for a 64-bit number is too large. "003" is read as 3.
  // Without a length the body is empty and "xyz" is left alone. The head over its cap of 50 is
  // refused although its blank line has not come.
  const Case cases[] = {
      {"negative length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 1000, false, invalid},
      // A length is digits only: anything else is a bad request, never a guess.
      {"length not a number", "POST / HTTP/1.1\r\nContent-Length: ten\r\n\r\nxyz", 1000, false, invalid},
      {"length with plus", "POST / HTTP/1.1\r\nContent-Length: +3\r\n\r\nxyz", 1000, false, invalid},
      {"most negative number negated", "POST / HTTP/1.1\r\nContent-Length: --9223372036854775808\r\n\r\n", 1000, false,
       invalid},
      {"most negative number", "POST / HTTP/1.1\r\nContent-Length: -9223372036854775808\r\n\r\n", 1000, false, invalid},
      {"empty length", "POST / HTTP/1.1\r\nContent-Length: \r\n\r\nxyz", 1000, false, invalid},
      {"length with a space inside", "POST / HTTP/1.1\r\nContent-Length: 1 0\r\n\r\nxyz", 1000, false, invalid},
      {"length in hex", "POST / HTTP/1.1\r\nContent-Length: 0x3\r\n\r\nxyz", 1000, false, invalid},
      {"two lengths in one", "POST / HTTP/1.1\r\nContent-Length: 3, 3\r\n\r\nxyz", 1000, false, invalid},
      {"length with leading zeros", "POST / HTTP/1.1\r\nContent-Length: 003\r\n\r\nxyz", 1000, false,
       std::string("xyz")},
      {"no length", "POST / HTTP/1.1\r\n\r\nxyz", 1000, false, std::string()},
      {"no path", "GET\r\n\r\n", 1000, false, invalid},
      {"empty head", "\r\n\r\n", 1000, false, invalid},
      {"head not UTF-8", "GET /\xff HTTP/1.1\r\n\r\n", 1000, false, invalid},
      {"body still coming", "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc", 1000, false, std::monostate{}},
      {"peer gone before the body", "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc", 1000, true, invalid},
      {"peer gone before the head", "GET / HTTP/1.1\r\n", 1000, true, invalid},
      {"head longer than the cap", "GET / HTTP/1.1\r\nX: " + std::string(100, 'x'), 50, false, tooLarge},
      {"length over the cap", "POST / HTTP/1.1\r\nContent-Length: 999999999999\r\n\r\n", 1000, false, tooLarge},
      {"length beyond any number", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", 1000, false,
       tooLarge},
  };
  for (const auto& c : cases) {
    ReaderWifiRequestReader reader(c.cap);
    auto outcome = reader.append(c.bytes);
    // The end of the connection matters only to a reader that still waits; an outcome that
    // `append` has already given is kept.
    if (c.peerFinished && std::holds_alternative<ReaderWifiRequestReader::NeedMore>(outcome)) outcome = reader.finish();
    // Three kinds of expectation: still waiting, a finished request with this body, or an error.
    // An empty string here means a finished request without a body, which is not the same as
    // waiting.
    if (std::holds_alternative<std::monostate>(c.expected)) {
      EXPECT_TRUE(std::holds_alternative<ReaderWifiRequestReader::NeedMore>(outcome)) << c.name;
    } else if (const auto* body = std::get_if<std::string>(&c.expected)) {
      const auto* request = std::get_if<ReaderWifiRequest>(&outcome);
      ASSERT_NE(request, nullptr) << c.name;
      EXPECT_EQ(request->body, *body) << c.name;
    } else {
      const auto* error = std::get_if<ReaderWifiImportError>(&outcome);
      ASSERT_NE(error, nullptr) << c.name;
      EXPECT_EQ(*error, std::get<ReaderWifiImportError>(c.expected)) << c.name;
    }
  }
}

// The cap counts the whole request, head and body together.
TEST(WifiRequestReaderTest, TheCapHoldsToTheByte) {
  const std::string head = "POST / HTTP/1.1\r\nContent-Length: ";
  const std::size_t cap = 200;
  // The length's own digits are part of the head, so the body size cannot simply be subtracted;
  // the lambda tries sizes from the top until one fits.
  const auto requestOf = [&](std::size_t total) {
    // A head whose length digits make the whole request `total` bytes.
    for (std::size_t body = total; body > 0; --body) {
      // With a three-digit length the head takes 33 + 3 + 4 = 40 bytes, so a total of 200 gives a
      // body of 160 and a total of 201 one of 161.
      std::string text = head + std::to_string(body) + "\r\n\r\n";
      if (text.size() + body == total) return text + std::string(body, 'b');
    }
    return std::string();
  };
  ReaderWifiRequestReader atCap(cap);
  // All 200 bytes are allowed; the reader below gets one more and must refuse.
  EXPECT_TRUE(std::holds_alternative<ReaderWifiRequest>(atCap.append(requestOf(cap))));
  ReaderWifiRequestReader overCap(cap);
  const auto outcome = overCap.append(requestOf(cap + 1));
  ASSERT_TRUE(std::holds_alternative<ReaderWifiImportError>(outcome));
  EXPECT_EQ(std::get<ReaderWifiImportError>(outcome), ReaderWifiImportError::requestTooLarge);
  // The head has a cap of its own, whatever the body may take; the head comes
  // out for the owner to judge before any of the body is there.
  ReaderWifiRequestReader longHead(cap, 60);
  // 19 bytes and 70 more make 89: over the head's cap of 60, though well under the 200 for the
  // whole request.
  const auto refused = longHead.append("GET / HTTP/1.1\r\nX: " + std::string(70, 'x'));
  ASSERT_TRUE(std::holds_alternative<ReaderWifiImportError>(refused));
  EXPECT_EQ(std::get<ReaderWifiImportError>(refused), ReaderWifiImportError::requestTooLarge);
  ReaderWifiRequestReader shortHead(cap, 60);
  // Nothing has been read, so there is no head to judge yet.
  EXPECT_EQ(shortHead.arrivedHead(), nullptr);
  EXPECT_TRUE(std::holds_alternative<ReaderWifiRequestReader::NeedMore>(
      shortHead.append("POST /t HTTP/1.1\r\nContent-Length: 100\r\n\r\nab")));
  // The head of 41 bytes is complete while 98 of the body's 100 bytes are missing: this is the
  // time at which its owner can judge it.
  ASSERT_NE(shortHead.arrivedHead(), nullptr);
  EXPECT_EQ(shortHead.arrivedHead()->path, "/t");
  EXPECT_EQ(shortHead.arrivedHead()->contentLength, 100u);
  shortHead.expectBody();
  // "ab" came along with the head, so 98 more bytes complete the 100.
  EXPECT_TRUE(std::holds_alternative<ReaderWifiRequest>(shortHead.append(std::string(98, 'b'))));
  // Once the request has been handed out, the reader no longer offers its head.
  EXPECT_EQ(shortHead.arrivedHead(), nullptr);
  // A second request on the connection is never read.
  ReaderWifiRequestReader twice(cap);
  ASSERT_TRUE(std::holds_alternative<ReaderWifiRequest>(twice.append("GET / HTTP/1.1\r\n\r\n")));
  EXPECT_TRUE(std::holds_alternative<ReaderWifiRequestReader::NeedMore>(twice.append("GET /x HTTP/1.1\r\n\r\n")));
}

TEST(WifiTransferPageTest, MessagesAreTextAndVariantsDiffer) {
  using readerwifipage::html;
  // The notice's text has each of the five characters that HTML treats specially, and each must
  // come out as an entity. The `true` gives the notice its "error" class.
  const auto hostile = html("en", ReaderWifiTransferPageNotice{"<b>&\"'</b>", true}, ReaderWifiImportTarget::books);
  EXPECT_NE(hostile.find("<div class=\"notice error\" role=\"status\">&lt;b&gt;&amp;&quot;&#39;&lt;/b&gt;</div>"),
            std::string::npos);
  // The raw text must not appear in a second place either.
  EXPECT_EQ(hostile.find("<b>&"), std::string::npos);

  const auto books = html("en", std::nullopt, ReaderWifiImportTarget::books);
  EXPECT_EQ(books.find("class=\"notice"), std::string::npos);
  // The file chooser's filter and the script's list name the same four formats. Change them
  // together, or the chooser would offer files that the script turns down.
  EXPECT_NE(books.find("accept=\".txt,.epub,.zip,.rar\""), std::string::npos);
  EXPECT_NE(books.find("const supported = [\"txt\",\"epub\",\"zip\",\"rar\"];"), std::string::npos);
  EXPECT_NE(books.find("<html lang=\"en\">"), std::string::npos);
  EXPECT_NE(books.find("<title>Talvo Browser | Wi-Fi Book Transfer</title>"), std::string::npos);
  // The style and script are the program's own files, inlined.
  EXPECT_NE(books.find(".shell{"), std::string::npos);
  EXPECT_NE(books.find("function addFiles"), std::string::npos);

  // Downloads take any file, so there is no `accept` attribute, and the script's list is `null`,
  // not an empty list.
  const auto downloads = html("zh-Hans", std::nullopt, ReaderWifiImportTarget::downloads);
  EXPECT_EQ(downloads.find("accept="), std::string::npos);
  EXPECT_NE(downloads.find("const supported = null;"), std::string::npos);
  EXPECT_NE(downloads.find("任意文件"), std::string::npos);
  EXPECT_NE(downloads.find("<html lang=\"zh-Hans\">"), std::string::npos);
  EXPECT_NE(downloads.find("<title>Talvo浏览器 | WiFi 传入</title>"), std::string::npos) << "this program's name";
  EXPECT_NE(downloads.find("<kbd id=\"pasteShortcut\">Ctrl+V</kbd>"), std::string::npos);

  // Arabic is written from right to left, so the root element carries `dir` as well; the pages
  // above are expected to have the language alone.
  const auto arabic = html("ar", std::nullopt, ReaderWifiImportTarget::books);
  EXPECT_NE(arabic.find("<html lang=\"ar\" dir=\"rtl\">"), std::string::npos);
  EXPECT_NE(arabic.find("<kbd id=\"pasteShortcut\">Ctrl+V</kbd>"), std::string::npos);
  EXPECT_NE(arabic.find(AppLanguage::localizedIn("ar", "wifiPage.titleBooks")), std::string::npos);
}

TEST(WifiTransferPageTest, PageLanguageIsTheBrowsersFirstKnownLanguage) {
  // A regional tag falls back to the language the program has, so fr-FR gives fr and pt-PT gives
  // pt-BR. Chinese is split by script: TW gives zh-Hant and CN gives zh-Hans. Unknown entries are
  // passed over, as nb-NO is in favour of de, and English is the answer when nothing matches.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"", "en"},
      {"*", "en"},
      {"fr-FR,fr;q=0.9,en;q=0.8", "fr"},
      {"nb-NO, de;q=0.8", "de"},
      {"zh-TW,zh;q=0.9", "zh-Hant"},
      {"zh-CN", "zh-Hans"},
      {"pt-PT", "pt-BR"},
      {"en-GB,ja;q=0.5", "en"},
      {"xx, yy;q=0.5", "en"},
  };
  for (const auto& [header, tag] : cases) EXPECT_EQ(readerwifihttp::pageLanguage(header), tag) << header;
}

// The result is a whole literal with its quotes, ready to be put into the page's script.
TEST(WifiTransferPageTest, JsonTextStaysInsideTheScript) {
  using readerwifipage::jsonString;
  EXPECT_EQ(jsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(jsonString("</script>"), "\"\\u003c/script\\u003e\"");
  EXPECT_EQ(jsonString("\x01"), "\"\\u0001\"");
  // Text that is not UTF-8 turns into an empty literal, which keeps the script around it valid.
  EXPECT_EQ(jsonString("\xff"), "\"\"");
  EXPECT_EQ(jsonString("已导入"), "\"已导入\"");
}
