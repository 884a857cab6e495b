// Which images a book gets: the page's cookies and headers on each request,
// redirects decided by our code, the type read from the bytes, and the limits.
#include <gtest/gtest.h>

#include "EPUBTestBooks.h"
#include "export/epub/TalvoEPUBImageLoader.h"
#include "foundation/Base64.h"
#include "support/LoopbackServer.h"
#include "support/MainLoopWait.h"
#include "support/TestImages.h"

using namespace epubtest;
using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;
using Loader = TalvoEPUBImageLoader;

namespace {

// The parsed result is used without a check, so the text given here must be a valid address.
foundation::URL url(const std::string& text) { return *foundation::URL::parse(text); }

// Each cookie is named n with the value v and has no expiry, so a request that carries one shows
// exactly "n=v". Tests that need an expiry or a stricter same-site value set it afterwards.
EPUBPageCookie cookie(std::string domain, std::string path = "/", bool secure = false) {
  return {"n", "v", std::move(domain), std::move(path), secure, std::nullopt, EPUBPageCookie::SameSite::none};
}

// One 1x1 GIF and one lossless 1x1 WebP.
const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                      "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                      43);
// The length is given because the bytes contain zeros; without it the string would end at the
// first one.
const std::string webp("RIFF\x1a\x00\x00\x00WEBPVP8L\x0d\x00\x00\x00\x2f\x00\x00\x00\x10\x07\x10\x11\x11\x88\x88\xfe"
                       "\x07\x00",
                       34);
// A valid picture, but not of a type the loader keeps, so it stands for an answer that arrives
// whole and is still left out.
const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" height=\"1\"/>";

// The declared type is set apart from the bytes, since the loader goes by the bytes.
LoopbackResponse imageAnswer(std::string bytes, std::string type = "image/png") {
  auto response = LoopbackResponse::png(std::move(bytes));
  response.contentType = std::move(type);
  return response;
}

} // namespace

TEST(EPUBImageLoaderRules, CookiesGoWhereThePageWouldSendThem) {
  const auto page = url("https://news.example.org/article");
  // A fixed time, far later than the expired cookie's, so the outcome does not depend on the
  // clock.
  const auto now = foundation::Date(2'000'000'000);
  auto expired = cookie("example.org");
  expired.expires = foundation::Date(1'000);
  auto strict = cookie(".example.org");
  strict.sameSite = EPUBPageCookie::SameSite::strict;
  // A leading dot covers the domain and its subdomains, in any letter case; without it only that
  // very host matches. A secure cookie needs https. A path matches itself and whatever lies below
  // it at a slash, so "/a" covers "/a/b" but not "/ab". The strict cookie is still sent to another
  // host of the page's own site.
  const struct {
    EPUBPageCookie cookie;
    std::string image;
    bool matches;
  } cases[] = {
      {cookie(".example.org"), "https://img.example.org/a.png", true},
      {cookie(".example.org"), "https://example.org/a.png", true},
      {cookie(".Example.ORG"), "https://IMG.example.org/a.png", true},
      {cookie("example.org"), "https://img.example.org/a.png", false},
      {cookie("example.org"), "https://example.org/a.png", true},
      {cookie("example.org", "/", true), "http://example.org/a.png", false},
      {cookie("example.org", "/", true), "https://example.org/a.png", true},
      {cookie("example.org", "/a"), "https://example.org/a", true},
      {cookie("example.org", "/a"), "https://example.org/a/b", true},
      {cookie("example.org", "/a"), "https://example.org/ab", false},
      {cookie("example.org", "/a/"), "https://example.org/a/b", true},
      {cookie("example.org", ""), "https://example.org", false}, // no path matches no cookie path
      {expired, "https://example.org/a.png", false},
      {strict, "https://cdn.example.org/a.png", true},
      {strict, "https://cdn.other.net/a.png", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Loader::cookieMatches(c.cookie, url(c.image), page, now), c.matches)
        << c.cookie.domain << c.cookie.path << " " << c.image;

  auto strictOther = cookie("cdn.other.net");
  strictOther.sameSite = EPUBPageCookie::SameSite::lax;
  // Only the first of the three cookies belongs to the image's host. As all share one name and
  // value, a second one let through would show up as a longer header.
  const auto request = Loader::request(url("https://example.org/x.png"), page, std::string("Custom/1"),
                                       {cookie("example.org"), cookie("other.org"), strictOther}, now);
  EXPECT_EQ(request.headers.at("Referer"), "https://news.example.org/article");
  EXPECT_EQ(request.headers.at("User-Agent"), "Custom/1");
  EXPECT_EQ(request.cookieHeader, "n=v");
  // A page from a file has no address to pass on as Referer. With no user agent given, none is set
  // at this stage; the request still goes out with the browser's own, as the redirect test below
  // sees at the server.
  const auto fromFile =
      Loader::request(url("https://example.org/x.png"), url("file:///tmp/page.html"), std::nullopt, {}, now);
  EXPECT_FALSE(fromFile.headers.contains("Referer"));
  EXPECT_FALSE(fromFile.headers.contains("User-Agent"));
  EXPECT_FALSE(fromFile.cookieHeader);
}

TEST(EPUBImageLoaderRules, RedirectsAndDataAddresses) {
  // Another host is fine, and so is going from http to https. Refused are a step down from https
  // to http, a scheme other than these two, and a target that carries a user name and password.
  EXPECT_TRUE(Loader::allowsRedirect("http://a.org/x", "https://b.org/y"));
  EXPECT_TRUE(Loader::allowsRedirect("https://a.org/x", "https://A.ORG/y"));
  EXPECT_FALSE(Loader::allowsRedirect("https://a.org/x", "http://a.org/y"));
  EXPECT_FALSE(Loader::allowsRedirect("http://a.org/x", "ftp://a.org/y"));
  EXPECT_FALSE(Loader::allowsRedirect("http://a.org/x", "http://user:pw@a.org/y"));

  const std::string png = testsupport::plainImage(1, 1);
  // The same bytes are encoded and decoded again, so the result can be compared with the picture
  // exactly. Scheme, type and the base64 mark are read in any letter case.
  const std::string encoded = foundation::base64Encode(png);
  EXPECT_EQ(Loader::decodeDataURL(url("data:image/png;base64," + encoded)), png);
  EXPECT_EQ(Loader::decodeDataURL(url("DATA:IMAGE/PNG;BASE64," + encoded)), png);
  // Without the base64 mark the data is percent-decoded. SVG passes here because its type is an
  // image type; it is makeResource that turns it away later.
  EXPECT_EQ(Loader::decodeDataURL(url("data:image/svg+xml,%3Csvg%2F%3E")), "<svg/>");
  EXPECT_FALSE(Loader::decodeDataURL(url("data:text/plain;base64," + encoded)));
  // With no comma there is no data part at all, which is different from empty data.
  EXPECT_FALSE(Loader::decodeDataURL(url("data:image/png;base64")));
  // A line break (kept as %0A in the address) is not Base64.
  EXPECT_FALSE(Loader::decodeDataURL(url("data:image/png;base64," + encoded.substr(0, 8) + "%0A" + encoded.substr(8))));
}

TEST(EPUBImageLoaderRules, TypeComesFromTheBytes) {
  const auto source = url("https://e.org/x");
  // The PNG signature followed by other text must give nothing: the start of the bytes alone is
  // not enough, the picture has to be readable.
  const struct {
    std::string bytes;
    std::optional<std::string> type;
  } cases[] = {
      {testsupport::plainImage(2, 2), "image/png"},
      {testsupport::plainImage(2, 2, 0x336699ff, "jpeg"), "image/jpeg"},
      {gif, "image/gif"},
      {webp, "image/webp"},
      {svg, std::nullopt},
      {"\x89PNG\r\n\x1a\n but not an image", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto resource = Loader::makeResource(c.bytes, source);
    EXPECT_EQ(resource ? std::optional(resource->mediaType) : std::nullopt, c.type) << c.bytes.substr(0, 8);
  }
  // Type and file ending are separate values: "image/jpeg" goes with "jpg", not "jpeg".
  const auto jpeg = Loader::makeResource(testsupport::plainImage(1, 1, 0, "jpeg"), source);
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->fileExtension, "jpg");
}

TEST(EPUBImageLoaderRules, PicturesPastThePixelLimitAreLeftOut) {
  const auto source = url("https://e.org/x");
  // The 1x1 GIF's screen and image claiming 65535x65535: refused from the header.
  std::string hugeGIF = gif;
  // Offsets 6 and 8 hold the screen's width and height, 32 and 34 the image's own, two bytes each.
  // With both bytes 0xff the byte order makes no difference.
  for (const int at : {6, 8, 32, 34}) hugeGIF.replace(static_cast<std::size_t>(at), 2, "\xff\xff");
  EXPECT_FALSE(Loader::makeResource(hugeGIF, source));
  // A real picture, a few kilobytes, one pixel wider than a reader lays out.
  const int wide = Loader::imageSizeLimit.maximumSide + 1;
  EXPECT_FALSE(Loader::makeResource(testsupport::plainImage(wide, 1), source));
  EXPECT_TRUE(Loader::makeResource(testsupport::plainImage(wide - 1, 1), source));
  // Which refusals are for the size, to be told: not a broken or unknown picture.
  const std::pair<std::string, bool> told[] = {
      {hugeGIF, true},
      {testsupport::plainImage(wide, 1), true},
      {testsupport::plainImage(wide - 1, 1), false},
      {"\x89PNG\r\n\x1a\n but not an image", false},
  };
  for (const auto& [bytes, overLimit] : told) {
    // Starts as the opposite of the expected answer, so makeResource has to write the flag in both
    // cases; leaving it untouched fails the check.
    bool said = !overLimit;
    (void)Loader::makeResource(bytes, source, said);
    EXPECT_EQ(said, overLimit) << bytes.size();
  }
}

TEST(EPUBImageLoaderRules, ChapterLimitSkipsWhatWouldOverflowButKeepsSmallerLaterImages) {
  // Each resource is named after its place in the list, since the size is read before the new
  // entry is added. The names then show which ones were kept.
  auto sized = [](std::vector<std::size_t> mebibytes) {
    std::vector<std::optional<TalvoEPUBImageResource>> outcomes;
    for (const auto size : mebibytes)
      outcomes.push_back(
          TalvoEPUBImageResource{*foundation::URL::parse("https://e.org/" + std::to_string(outcomes.size())),
                                 std::string(size * 1024 * 1024, 'x'), "image/png", "png"});
    return outcomes;
  };
  // The first four make 19 MiB. The 3 would bring it to 22 and is skipped, but the 1 after it fits
  // at exactly 20. Likewise ten images of 2 MiB fit and the eleventh does not.
  auto kept = Loader::withinChapterLimit(sized({5, 5, 5, 4, 3, 1}));
  std::vector<std::string> names;
  for (const auto& r : kept) names.push_back(r.sourceURL.lastPathComponent());
  EXPECT_EQ(names, (std::vector<std::string>{"0", "1", "2", "3", "5"}));
  EXPECT_EQ(Loader::withinChapterLimit(sized(std::vector<std::size_t>(12, 2))).size(), 10u);
}

// Runs the real loader against a server on this machine. A test sets up answers, loads a page's
// images and then looks at both the result and the requests the server saw.
class EPUBImageLoaderServer : public ::testing::Test {
protected:
  // Turns the loader's callback into a plain return value by running the main loop until the
  // result is there. If it never comes the list is empty. The count of pictures over the pixel
  // limit goes into the member below, for the test to read after the call.
  std::vector<TalvoEPUBImageResource> load(const nembra::WebEPUBDocumentSnapshot& snapshot,
                                           const std::optional<std::string>& userAgent = std::nullopt,
                                           const std::vector<EPUBPageCookie>& cookies = {}) {
    std::optional<Loader::Loaded> result;
    loader.loadImages(snapshot, userAgent, cookies, [&](Loader::Loaded loaded) { result = std::move(loaded); });
    wait(result);
    if (!result) return {};
    leftOutOverPixelLimit = result->leftOutOverPixelLimit;
    return std::move(result->images);
  }
  static void wait(const std::optional<Loader::Loaded>& result) { TALVO_WAIT_UNTIL(result.has_value()); }

  std::size_t leftOutOverPixelLimit = 0;

  // Declared before the loader, so it is destroyed after it and the loader never outlives the
  // server it talks to. The TLS database lets the loader accept the server's certificate on https
  // addresses.
  LoopbackServer server;
  Loader loader{Loader::Options{.tlsDatabase = LoopbackServer::tlsDatabase()}};
};

TEST_F(EPUBImageLoaderServer, FetchesLikeThePageAndKeepsPageOrder) {
  const std::string png = testsupport::plainImage(3, 3);
  server.handle("/a.png", imageAnswer(png));
  server.handle("/b.jpg", imageAnswer(testsupport::plainImage(3, 3, 0xff0000ff, "jpeg"), "image/jpeg"));
  server.handle("/c.gif", imageAnswer(gif, "image/gif"));
  server.handle("/d.webp", imageAnswer(webp, "image/webp"));
  server.handle("/e.svg", imageAnswer(svg, "image/svg+xml"));
  server.handle("/f.png", LoopbackResponse::withStatus(404));
  const auto pageURL = server.url("/page");
  // The same address appears twice and must give one request and one resource. The last block is a
  // paragraph that carries an address, and its image is loaded as well: an address counts, not the
  // kind of block.
  const auto snapshot =
      page("P",
           {image(server.url("/a.png")),
            image(server.url("/b.jpg")),
            image(server.url("/a.png")),
            image(server.url("/c.gif")),
            image(server.url("/d.webp")),
            image(server.url("/e.svg")),
            image(server.url("/f.png")),
            image("data:IMAGE/PNG;BASE64," + foundation::base64Encode(png)),
            {Block::Kind::paragraph, "not an image block", foundation::URL::parse(server.url("/a.png?2"))}},
           pageURL);
  const auto images = load(snapshot, std::string("PageAgent/2"), {cookie("127.0.0.1")});
  std::vector<std::string> types;
  for (const auto& r : images) types.push_back(r.mediaType);
  // In page order: the four files whose type is accepted, the image from the data address, and the
  // one with the query. The SVG and the 404 leave no gap.
  EXPECT_EQ(types,
            (std::vector<std::string>{"image/png", "image/jpeg", "image/gif", "image/webp", "image/png", "image/png"}));
  EXPECT_EQ(images[0].sourceURL.string(), server.url("/a.png"));
  EXPECT_EQ(leftOutOverPixelLimit, 0u) << "what is no picture or never came is not counted as too large";
  // The server counts by path without the query, so both addresses add to the same number.
  EXPECT_EQ(server.requestCount("/a.png"), 2u); // once for the image blocks, once with the query
  const auto& first = server.requests().front();
  EXPECT_EQ(first.header("Referer"), pageURL);
  EXPECT_EQ(first.header("User-Agent"), "PageAgent/2");
  EXPECT_EQ(first.header("Cookie"), "n=v");
}

TEST_F(EPUBImageLoaderServer, AtMostFortyImagesInPageOrder) {
  std::vector<Block> blocks;
  // More than the limit of forty, each tiny, so that the count is what stops the loading and not
  // the total size.
  for (int i = 0; i < 50; ++i) {
    const std::string path = "/i" + std::to_string(i) + ".png";
    auto response = imageAnswer(testsupport::plainImage(1, 1));
    // Early images answer last.
    response.delay = std::chrono::milliseconds(i < 4 ? 200 : 0);
    server.handle(path, response);
    blocks.push_back(image(server.url(path)));
  }
  const auto images = load(page("P", blocks, server.url("/")));
  ASSERT_EQ(images.size(), 40u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(images[i].sourceURL.string(), server.url("/i" + std::to_string(i) + ".png"));
  // The limit is applied before anything is fetched: the forty-first address is not even asked
  // for.
  EXPECT_EQ(server.requestCount("/i40.png"), 0u);
}

TEST_F(EPUBImageLoaderServer, RedirectsAndOversizeAnswers) {
  const std::string png = testsupport::plainImage(1, 1);
  server.handle("/target.png", imageAnswer(png));
  // To the other loopback name: followed, without the page's cookies.
  server.handle("/elsewhere",
                LoopbackResponse::redirect(server.url("/target.png", LoopbackServer::Scheme::http, "localhost")));
  server.handle("/same", LoopbackResponse::redirect(server.url("/target.png")));
  // Fetched over https below, so this answer points from https down to http and the redirect must
  // be refused.
  server.handle("/down", LoopbackResponse::redirect(server.url("/target.png")));
  // 6 MiB is past the limit for one image. One answer comes in one piece, the other in chunks,
  // where the size has to be counted as the data arrives.
  const std::string big(6 * 1024 * 1024, 'x');
  server.handle("/big-declared", imageAnswer("\x89PNG\r\n\x1a\n" + big));
  auto streamed = imageAnswer("");
  streamed.chunks = {"\x89PNG\r\n\x1a\n", big};
  server.handle("/big-streamed", streamed);

  // Five addresses, two results: the two followed redirects. A cookie for the other loopback name
  // is in the list too, yet the redirect to that name must go out without one.
  const auto images =
      load(page("P",
                {image(server.url("/elsewhere")), image(server.url("/same")), image(server.httpsURL("/down")),
                 image(server.url("/big-declared")), image(server.url("/big-streamed"))},
                server.url("/page")),
           std::nullopt, {cookie("127.0.0.1"), cookie("localhost")});
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].sourceURL.string(), server.url("/elsewhere")); // the address asked for, not the redirect's
  std::vector<std::optional<std::string>> targetCookies;
  std::vector<std::string> userAgents;
  // The target was reached twice, once from each followed redirect: the one within the same host
  // carries the cookie, the one to the other name carries none. Each request, including those
  // after a redirect, names the browser's own user agent, as the page gave none.
  for (const auto& request : server.requests()) {
    if (request.path == "/target.png") targetCookies.push_back(request.header("Cookie"));
    userAgents.push_back(request.header("User-Agent").value_or(""));
  }
  EXPECT_EQ(std::count(targetCookies.begin(), targetCookies.end(), std::nullopt), 1);
  EXPECT_EQ(std::count(targetCookies.begin(), targetCookies.end(), std::optional<std::string>("n=v")), 1);
  EXPECT_EQ(targetCookies.size(), 2u); // https to http was never followed
  for (const auto& agent : userAgents) EXPECT_EQ(agent, "TalvoBrowser/1.0");
}

TEST_F(EPUBImageLoaderServer, PicturesLeftOutForTheirSizeAreCounted) {
  // One pixel too wide and one pixel too tall, so each side is checked separately. The picture
  // between them must still be kept, and both refusals counted.
  const int wide = Loader::imageSizeLimit.maximumSide + 1;
  server.handle("/fits.png", imageAnswer(testsupport::plainImage(2, 2)));
  server.handle("/wide.png", imageAnswer(testsupport::plainImage(wide, 1)));
  server.handle("/tall.png", imageAnswer(testsupport::plainImage(1, wide)));
  const auto images =
      load(page("P", {image(server.url("/wide.png")), image(server.url("/fits.png")), image(server.url("/tall.png"))},
                server.url("/page")));
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].sourceURL.string(), server.url("/fits.png"));
  EXPECT_EQ(leftOutOverPixelLimit, 2u);
}
