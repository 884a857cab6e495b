#pragma once
// Fetches a captured page's images for a book the way the page would: with
// its cookies, its address as referrer and its user agent. Only real JPEG,
// PNG, GIF and WebP images within the size limits are kept; anything else is
// left out and the chapter shows the image's alternative text, and how many
// were left out for their pixel size is counted. Never fails.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/images/LimitedImageDecoding.h"
#include "export/epub/TalvoEPUBImageResource.h"
#include "foundation/Date.h"
#include "nembra/WebPageValues.h"
#include "runtime/HttpClient.h"
#include "runtime/LifetimeToken.h"

namespace nembra {
class WebPageModel;
}

// One cookie of the page's store, as the loader needs it.
struct EPUBPageCookie {
  enum class SameSite { none, lax, strict };
  std::string name;
  std::string value;
  std::string domain; // as stored: a leading "." covers subdomains
  std::string path;
  bool secure = false;
  std::optional<foundation::Date> expires; // none: a session cookie
  SameSite sameSite = SameSite::none;
  bool operator==(const EPUBPageCookie&) const = default;
};

class TalvoEPUBImageLoader {
public:
  struct ImageRequest {
    foundation::URL source;
    std::map<std::string, std::string> headers; // without "Cookie", which each hop decides
    std::optional<std::string> cookieHeader;
    bool operator==(const ImageRequest&) const = default;
  };

  static constexpr std::size_t maximumImages = 40;
  static constexpr std::size_t maximumParallelDownloads = 4;
  static constexpr std::uint64_t maximumImageBytes = 5'242'880;
  static constexpr std::uint64_t maximumChapterImageBytes = 20'971'520;
  static constexpr auto requestTimeout = std::chrono::seconds(15);
  static constexpr auto dataTimeout = std::chrono::seconds(10);
  static constexpr int maximumRedirects = 5;
  // What a reader can lay out; a header claiming more is refused unread.
  static constexpr ImageSizeLimit imageSizeLimit{.maximumSide = 16384, .maximumPixels = 64ull * 1024 * 1024};

  struct Options {
    // Tests trust their own loopback certificate; null: the system's.
    GTlsDatabase* tlsDatabase = nullptr;
  };

  struct Loaded {
    std::vector<TalvoEPUBImageResource> images;
    // Pictures left out because their size is more than a reader can lay
    // out: the person is told, as they would not guess it.
    std::size_t leftOutOverPixelLimit = 0;
  };
  using Completion = std::function<void(Loaded)>;

  TalvoEPUBImageLoader();
  explicit TalvoEPUBImageLoader(Options options);
  // Cancels what still runs; the completion is not called then.
  ~TalvoEPUBImageLoader();
  TalvoEPUBImageLoader(const TalvoEPUBImageLoader&) = delete;
  TalvoEPUBImageLoader& operator=(const TalvoEPUBImageLoader&) = delete;

  // The page's images in page order. Reads the page's user agent and cookie
  // store now; the completion comes later on the main loop, exactly once.
  void loadImages(const nembra::WebEPUBDocumentSnapshot& snapshot, nembra::WebPageModel& page, Completion completion);
  // The same with the page's values already in hand.
  void loadImages(const nembra::WebEPUBDocumentSnapshot& snapshot, const std::optional<std::string>& userAgent,
                  const std::vector<EPUBPageCookie>& cookies, Completion completion);

  static std::vector<foundation::URL> imageURLs(const nembra::WebEPUBDocumentSnapshot& snapshot);
  static ImageRequest request(const foundation::URL& image, const foundation::URL& pageURL,
                              const std::optional<std::string>& userAgent, const std::vector<EPUBPageCookie>& cookies,
                              foundation::Date now);
  static bool cookieMatches(const EPUBPageCookie& cookie, const foundation::URL& image, const foundation::URL& pageURL,
                            foundation::Date now);
  static bool pathMatches(std::string_view urlPath, std::string_view cookiePath);
  // Whether a redirect may be followed (https never falls to http, no credentials).
  static bool allowsRedirect(std::string_view from, std::string_view to);
  // The bytes of a "data:image/..." address; none when it is not one or is malformed.
  static std::optional<std::string> decodeDataURL(const foundation::URL& url);
  // The type from the bytes themselves; decodes them where a decoder exists.
  static std::optional<TalvoEPUBImageResource> makeResource(std::string data, const foundation::URL& sourceURL);
  // The same, saying whether the picture was refused for its declared size.
  static std::optional<TalvoEPUBImageResource> makeResource(std::string data, const foundation::URL& sourceURL,
                                                            bool& overPixelLimit);
  static std::optional<std::string> fileExtension(std::string_view mediaType);
  // Keeps outcomes in order while the running total stays within the chapter limit.
  static std::vector<TalvoEPUBImageResource>
  withinChapterLimit(std::vector<std::optional<TalvoEPUBImageResource>> outcomes);

private:
  struct Run;
  void startNext(const std::shared_ptr<Run>& run);
  void finishOne(const std::shared_ptr<Run>& run, std::size_t index, std::optional<std::string> bytes);

  GTlsDatabase* tlsDatabase = nullptr;
  std::vector<std::shared_ptr<Run>> runs;
  runtime::LifetimeToken lifetime;
};
