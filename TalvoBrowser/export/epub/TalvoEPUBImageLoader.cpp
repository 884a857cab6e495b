/*
 * Fetches, checks and collects the pictures of a captured page. loadImages turns the snapshot into
 * a Run, with one request per distinct address, its cookies already chosen, and one slot per
 * result. startNext claims the next request, decodes a data address or sends a web one, and passes
 * the bytes to finishOne, which checks them in the background and then starts another request, so
 * the parallel limit holds. Once the last slot is settled, the run is removed and its completion
 * gets the kept images in page order. The static helpers hold the rules for cookies, redirects and
 * image types and touch no loader state.
 */
#include "export/epub/TalvoEPUBImageLoader.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <libsoup/soup.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <set>

#include "Sorvane/SessionCookies.h"
#include "app/images/LimitedImageDecoding.h"
#include "foundation/AsciiText.h"
#include "foundation/Base64.h"
#include "foundation/PercentEncoding.h"
#include "nembra/WebPageModel.h"
#include "runtime/BackgroundWork.h"
#include "runtime/GLibOwnership.h"

namespace {

constexpr std::string_view defaultUserAgent = "TalvoBrowser/1.0";

bool isWebScheme(const std::optional<std::string>& scheme) { return scheme == "http" || scheme == "https"; }

// An empty user name does not count, but a password does even when it is empty.
bool hasCredentials(const foundation::URL& url) {
  return (url.user() && !url.user()->empty()) || url.password().has_value();
}

// The registrable domain, so SameSite cookies stay with the page's own site.
std::string siteOf(const std::string& host) {
  runtime::GLibError error;
  const char* base = soup_tld_get_base_domain(host.c_str(), error.out());
  // Hosts without a registrable domain, such as IP addresses, come back as an error; each is then
  // a site of its own, equal only to the same host.
  if (error) return host;
  return base ? std::string(base) : host;
}

// Types known from their first bytes.
std::optional<std::string> sniffedMediaType(std::string_view data) {
  auto startsWith = [&](std::string_view prefix) { return data.substr(0, prefix.size()) == prefix; };
  if (startsWith("\xFF\xD8\xFF")) return "image/jpeg";
  if (startsWith("\x89PNG\r\n\x1A\n")) return "image/png";
  if (startsWith("GIF87a") || startsWith("GIF89a")) return "image/gif";
  // Other formats begin with RIFF too, so bytes 8 to 11 decide. The size is tested first because
  // substr throws when it starts past the end.
  if (data.size() >= 12 && startsWith("RIFF") && data.substr(8, 4) == "WEBP") return "image/webp";
  return std::nullopt;
}

// True when a decoder for the type exists here and the bytes do not decode
// within the pixel limit (a few bytes can claim billions of pixels); whether
// it was the limit goes to overLimit.
bool failsToDecode(std::string_view data, const std::string& mediaType, bool& overLimit) {
  const auto loader =
      runtime::GObjectRef<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new_with_mime_type(mediaType.c_str(), nullptr));
  if (!loader) return false; // no decoder for this type here: kept on the strength of its signature
  // The loader only shows whether the type has a decoder and is given no data. GdkPixbuf still
  // wants it closed before the last reference goes, and warns otherwise.
  gdk_pixbuf_loader_close(loader.get(), nullptr);
  const auto decoded = decodeImageTellingLimit(data, TalvoEPUBImageLoader::imageSizeLimit);
  overLimit = decoded.overLimit;
  return !decoded.image;
}

} // namespace

// State of one loadImages call, shared by the callbacks of its requests. Index i means the same
// picture in requests and outcomes, and an outcome without a value is a picture left out.
struct TalvoEPUBImageLoader::Run {
  std::vector<ImageRequest> requests;
  std::vector<std::optional<TalvoEPUBImageResource>> outcomes;
  std::size_t overPixelLimit = 0;
  // The next request to start; those below it are running or settled.
  std::size_t nextIndex = 0;
  // Counts failures as well as successes, so reaching requests.size() means that no slot is still
  // open.
  std::size_t finished = 0;
  Completion completion;
  std::unique_ptr<runtime::HttpClient> client;
  runtime::Cancellable cancellable;
};

TalvoEPUBImageLoader::TalvoEPUBImageLoader() : TalvoEPUBImageLoader(Options{}) {}

TalvoEPUBImageLoader::TalvoEPUBImageLoader(Options options) : tlsDatabase(options.tlsDatabase) {}

TalvoEPUBImageLoader::~TalvoEPUBImageLoader() {
  // Ended before anything else, so that a cookie read still pending finds the loader gone and
  // starts no run.
  lifetime.end();
  for (auto& run : runs) {
    run->cancellable.cancel();
    run->completion = nullptr;
    // Its requests' completions hold the run; the client drops them unrun.
    run->client.reset();
  }
}

std::vector<foundation::URL> TalvoEPUBImageLoader::imageURLs(const nembra::WebEPUBDocumentSnapshot& snapshot) {
  std::vector<foundation::URL> urls;
  std::set<std::string> seen;
  for (const auto& block : snapshot.blocks) {
    if (!block.imageURL) continue;
    // A picture used several times is fetched once, and only distinct addresses count towards
    // maximumImages. Blocks after the one that reaches the limit are not looked at.
    if (!seen.insert(block.imageURL->string()).second) continue;
    urls.push_back(*block.imageURL);
    if (urls.size() == maximumImages) break;
  }
  return urls;
}

// Matches whole path segments, not just leading characters. With the cookie path "/img", "/img"
// and "/img/a.png" match, but "/imgs/a.png" does not, because the character after the prefix is
// "s". A cookie path ending in "/" already ends at a segment, and an empty one counts as "/".
bool TalvoEPUBImageLoader::pathMatches(std::string_view urlPath, std::string_view cookiePath) {
  const std::string_view prefix = cookiePath.empty() ? std::string_view("/") : cookiePath;
  if (!urlPath.starts_with(prefix)) return false;
  if (urlPath.size() == prefix.size() || prefix.back() == '/') return true;
  return urlPath[prefix.size()] == '/';
}

bool TalvoEPUBImageLoader::cookieMatches(const EPUBPageCookie& cookie, const foundation::URL& image,
                                         const foundation::URL& pageURL, foundation::Date now) {
  const auto host = image.lowercasedHost();
  if (!host || host->empty()) return false;
  // A cookie that expires exactly now is already out.
  if (cookie.expires && *cookie.expires <= now) return false;
  const std::string domain(foundation::trimmingCharacters(foundation::asciiLowercased(cookie.domain), "."));
  // The dot is put back for the suffix test: ".example.com" covers example.com and img.example.com
  // but not badexample.com. A domain stored without the leading dot matches that host alone.
  const bool domainMatches = *host == domain || (cookie.domain.starts_with(".") && host->ends_with("." + domain));
  if (!domainMatches) return false;
  if (!pathMatches(image.path(), cookie.path)) return false;
  if (cookie.secure && image.lowercasedScheme() != "https") return false;
  if (cookie.sameSite != EPUBPageCookie::SameSite::none) {
    const auto pageHost = pageURL.lowercasedHost();
    if (!pageHost || siteOf(*pageHost) != siteOf(*host)) return false;
  }
  return true;
}

// Tests each cookie against this one picture and joins the matches in the given order, as in "a=1;
// b=2". cookieHeader stays without a value when none match, and startNext then sends no Cookie
// header on any hop.
TalvoEPUBImageLoader::ImageRequest TalvoEPUBImageLoader::request(const foundation::URL& image,
                                                                 const foundation::URL& pageURL,
                                                                 const std::optional<std::string>& userAgent,
                                                                 const std::vector<EPUBPageCookie>& cookies,
                                                                 foundation::Date now) {
  ImageRequest request{image, {}, std::nullopt};
  // A page from another scheme, such as a local file, does not give its address away as referrer.
  if (isWebScheme(pageURL.lowercasedScheme())) request.headers["Referer"] = pageURL.string();
  if (userAgent) request.headers["User-Agent"] = *userAgent;
  std::string cookieHeader;
  for (const auto& cookie : cookies) {
    if (!cookieMatches(cookie, image, pageURL, now)) continue;
    if (!cookieHeader.empty()) cookieHeader += "; ";
    cookieHeader += cookie.name + "=" + cookie.value;
  }
  if (!cookieHeader.empty()) request.cookieHeader = std::move(cookieHeader);
  return request;
}

bool TalvoEPUBImageLoader::allowsRedirect(std::string_view from, std::string_view to) {
  const auto current = foundation::URL::parse(from);
  const auto next = foundation::URL::parse(to);
  // Without both schemes the downgrade test below has nothing to compare, so an address that does
  // not parse stops the redirect.
  if (!current || !next) return false;
  if (!isWebScheme(next->lowercasedScheme()) || hasCredentials(*next)) return false;
  return !(current->lowercasedScheme() == "https" && next->lowercasedScheme() == "http");
}

std::optional<std::string> TalvoEPUBImageLoader::decodeDataURL(const foundation::URL& url) {
  const std::string text = url.string();
  const auto comma = text.find(',');
  if (comma == std::string::npos) return std::nullopt;
  // Only this copy of the header is lowercased; the payload is cut from the original text because
  // case carries meaning in base64.
  const std::string header = foundation::asciiLowercased(std::string_view(text).substr(0, comma));
  if (!header.starts_with("data:image/")) return std::nullopt;
  const std::string_view payload = std::string_view(text).substr(comma + 1);
  std::optional<std::string> bytes = header.find(";base64") != std::string::npos
                                         ? foundation::strictBase64Decode(payload)
                                         : foundation::percentDecodeBytes(payload);
  // Data addresses never pass through the client's maxBodyBytes, so the limit is applied here, to
  // the decoded bytes and not to the longer text.
  if (!bytes || bytes->size() > maximumImageBytes) return std::nullopt;
  return bytes;
}

std::optional<std::string> TalvoEPUBImageLoader::fileExtension(std::string_view mediaType) {
  const std::string type = foundation::asciiLowercased(mediaType);
  if (type == "image/jpeg") return "jpg";
  if (type == "image/png") return "png";
  if (type == "image/gif") return "gif";
  if (type == "image/webp") return "webp";
  return std::nullopt;
}

std::optional<TalvoEPUBImageResource> TalvoEPUBImageLoader::makeResource(std::string data,
                                                                         const foundation::URL& sourceURL) {
  bool overPixelLimit = false;
  return makeResource(std::move(data), sourceURL, overPixelLimit);
}

std::optional<TalvoEPUBImageResource>
TalvoEPUBImageLoader::makeResource(std::string data, const foundation::URL& sourceURL, bool& overPixelLimit) {
  // Set on entry because the early returns below, and a type without a decoder, leave it
  // untouched.
  overPixelLimit = false;
  if (data.empty() || data.size() > maximumImageBytes) return std::nullopt;
  const auto mediaType = sniffedMediaType(data);
  // The type is settled before decoding, so bytes with an unknown signature never reach a decoder.
  if (!mediaType || failsToDecode(data, *mediaType, overPixelLimit)) return std::nullopt;
  // A type added to sniffedMediaType needs an entry in fileExtension too, or its images are
  // dropped here.
  auto extension = fileExtension(*mediaType);
  if (!extension) return std::nullopt;
  return TalvoEPUBImageResource{sourceURL, std::move(data), *mediaType, std::move(*extension)};
}

std::vector<TalvoEPUBImageResource>
TalvoEPUBImageLoader::withinChapterLimit(std::vector<std::optional<TalvoEPUBImageResource>> outcomes) {
  std::vector<TalvoEPUBImageResource> kept;
  std::uint64_t total = 0;
  for (auto& outcome : outcomes) {
    if (!outcome) continue;
    // An image that does not fit is passed over without ending the loop, so a smaller one after it
    // can still get in. With 18 MiB kept, a 4 MiB image is left out, while a 2 MiB one then brings
    // the total to exactly 20 MiB and stays.
    if (total + outcome->data.size() > maximumChapterImageBytes) continue;
    total += outcome->data.size();
    kept.push_back(std::move(*outcome));
  }
  return kept;
}

void TalvoEPUBImageLoader::loadImages(const nembra::WebEPUBDocumentSnapshot& snapshot, nembra::WebPageModel& page,
                                      Completion completion) {
  const auto urls = imageURLs(snapshot);
  // Tested here as well as in the other overload, so that a page without pictures causes no cookie
  // read.
  if (urls.empty()) {
    completion({});
    return;
  }
  WebKitNetworkSession* session = sorvane::networkSessionOf(page.webView());
  const auto userAgent = page.appliedCustomUserAgent();
  // Without a session there is no cookie store to read; the pictures are still fetched, just
  // without cookies.
  if (!session) {
    loadImages(snapshot, userAgent, {}, std::move(completion));
    return;
  }
  sorvane::readSessionCookies(session, nullptr,
                              [this, alive = lifetime.weak(), snapshot, userAgent,
                               completion = std::move(completion)](sorvane::SessionCookies read) mutable {
                                std::vector<EPUBPageCookie> cookies;
                                for (const auto& held : read) {
                                  SoupCookie* cookie = held.get();
                                  // libsoup strings may be null, which std::string cannot take. An
                                  // empty domain then matches no host, and an empty path is read
                                  // as "/" by pathMatches.
                                  EPUBPageCookie value{soup_cookie_get_name(cookie),
                                                       soup_cookie_get_value(cookie),
                                                       soup_cookie_get_domain(cookie) ? soup_cookie_get_domain(cookie)
                                                                                      : "",
                                                       soup_cookie_get_path(cookie) ? soup_cookie_get_path(cookie) : "",
                                                       soup_cookie_get_secure(cookie) != FALSE,
                                                       std::nullopt,
                                                       EPUBPageCookie::SameSite::none};
                                  if (GDateTime* expires = soup_cookie_get_expires(cookie))
                                    value.expires = foundation::Date(static_cast<double>(g_date_time_to_unix(expires)));
                                  switch (soup_cookie_get_same_site_policy(cookie)) {
                                  case SOUP_SAME_SITE_POLICY_LAX: value.sameSite = EPUBPageCookie::SameSite::lax; break;
                                  case SOUP_SAME_SITE_POLICY_STRICT:
                                    value.sameSite = EPUBPageCookie::SameSite::strict;
                                    break;
                                  // Any other policy keeps SameSite::none, so the cookie is also
                                  // sent to pictures on other sites.
                                  default: break;
                                  }
                                  cookies.push_back(std::move(value));
                                }
                                // The loader may have been destroyed while the cookies were read.
                                // Nothing above this line may use this; when the loader is gone,
                                // the completion is dropped uncalled.
                                if (!alive.isAlive()) return;
                                loadImages(snapshot, userAgent, cookies, std::move(completion));
                              });
}

void TalvoEPUBImageLoader::loadImages(const nembra::WebEPUBDocumentSnapshot& snapshot,
                                      const std::optional<std::string>& userAgent,
                                      const std::vector<EPUBPageCookie>& cookies, Completion completion) {
  const auto urls = imageURLs(snapshot);
  if (urls.empty()) {
    completion({});
    return;
  }
  auto run = std::make_shared<Run>();
  const auto now = foundation::Date::now();
  for (const auto& url : urls) run->requests.push_back(request(url, snapshot.url, userAgent, cookies, now));
  // Sized up front so that each result lands at its own index; page order then holds whichever
  // download ends first.
  run->outcomes.resize(run->requests.size());
  run->completion = std::move(completion);
  // The page's own user agent goes on every hop; libsoup sets the session's over the request's.
  run->client = std::make_unique<runtime::HttpClient>(runtime::HttpClient::Options{
      .userAgent = userAgent.value_or(std::string(defaultUserAgent)), .tlsDatabase = tlsDatabase});
  // Registered before the first request starts, so that the destructor can cancel the run and
  // finishOne can remove it.
  runs.push_back(run);
  // Fills the parallel slots. With fewer requests than slots, the surplus calls return at once.
  for (std::size_t i = 0; i < maximumParallelDownloads; ++i) startNext(run);
}

void TalvoEPUBImageLoader::startNext(const std::shared_ptr<Run>& run) {
  if (run->nextIndex >= run->requests.size()) return;
  // Claimed before any work begins, so that no later call takes the same picture.
  const std::size_t index = run->nextIndex++;
  const ImageRequest& image = run->requests[index];
  const auto scheme = image.source.lowercasedScheme();
  if (scheme == "data") {
    finishOne(run, index, decodeDataURL(image.source));
    return;
  }
  // A refused address still goes through finishOne: the run ends only when finished reaches the
  // number of requests, so a skipped one would leave it waiting forever.
  if (!isWebScheme(scheme) || hasCredentials(image.source)) {
    finishOne(run, index, std::nullopt);
    return;
  }
  runtime::HttpRequest request;
  request.url = image.source.string();
  // The user agent is already set on the client, so it is not sent a second time here.
  for (const auto& [name, value] : image.headers)
    if (name != "User-Agent") request.headers.emplace_back(name, value);
  request.timeout = requestTimeout;
  request.idleTimeout = dataTimeout;
  request.maxBodyBytes = maximumImageBytes;
  request.maxRedirects = maximumRedirects;
  request.allowRedirect = [](const std::string& from, const std::string& to) { return allowsRedirect(from, to); };
  // The page's cookies go to its image's own host only; once a redirect
  // leaves that host they are gone for the rest of the chain.
  struct CookieHops {
    std::optional<std::string> header;
    std::string host;
    bool dropped = false;
  };
  auto hops = std::make_shared<CookieHops>(CookieHops{image.cookieHeader, image.source.lowercasedHost().value_or("")});
  request.hopHeaders = [hops](const std::string& url) -> runtime::HttpHeaders {
    const auto next = foundation::URL::parse(url);
    // The host must be equal, so a redirect from example.com to img.example.com already drops the
    // cookies, and coming back does not restore them. An address that does not parse counts as
    // another host.
    if (!next || next->lowercasedHost().value_or("") != hops->host) hops->dropped = true;
    if (hops->dropped || !hops->header) return {};
    return {{"Cookie", *hops->header}};
  };
  request.cancellable = run->cancellable;
  // The callback holds the run, which owns the client, so the two keep each other alive until the
  // client is reset in finishOne or in the destructor.
  run->client->send(std::move(request), [this, run, index](runtime::HttpResult result) {
    // A successful answer with an empty body counts as a failure, like an error status.
    if (!result || !result->isSuccess() || result->body.empty())
      finishOne(run, index, std::nullopt);
    else
      finishOne(run, index, std::move(result->body));
  });
}

void TalvoEPUBImageLoader::finishOne(const std::shared_ptr<Run>& run, std::size_t index,
                                     std::optional<std::string> bytes) {
  struct Made {
    std::optional<TalvoEPUBImageResource> resource;
    bool overPixelLimit = false;
  };
  // Changes to the run's results and counters are made here, not in the background work.
  auto done = [this, run, index](Made made) {
    run->outcomes[index] = std::move(made.resource);
    if (made.overPixelLimit) ++run->overPixelLimit;
    ++run->finished;
    if (run->finished == run->requests.size()) {
      std::erase(runs, run);
      run->client.reset();
      // The chapter limit is applied only now, over the full list in page order, so which images
      // are kept does not depend on download speed.
      if (auto completion = std::move(run->completion))
        completion({withinChapterLimit(std::move(run->outcomes)), run->overPixelLimit});
      return;
    }
    startNext(run);
  };
  // Decoding to check the bytes is kept off the main thread; a failure goes
  // the same way so the completion never comes during loadImages itself.
  runtime::runInBackground(
      [bytes = std::move(bytes), source = run->requests[index].source]() mutable {
        // Works only on its own copies of the bytes and the source address, never on the run.
        // Without bytes it returns an empty result, which done still counts.
        Made made;
        if (bytes) made.resource = makeResource(std::move(*bytes), source, made.overPixelLimit);
        return made;
      },
      std::move(done), run->cancellable);
}
