#include "ledrum/BrowserSessionSnapshotCodec.h"

#include "foundation/JsonCoding.h"
#include "ledrum/StoreFile.h"

namespace ledrum {
namespace {

constexpr std::int64_t currentVersion = 1;

foundation::Json encodeTab(const foundation::JsonEncoder& encoder, const ostrel::BrowserTab& tab) {
  auto object = encoder.object();
  object.encode("id", tab.id);
  object.encode("title", tab.title);
  object.encodeIfPresent("url", tab.url);
  object.encode("privacy", std::string(ostrel::toRaw(tab.privacy)));
  object.encode("createdAt", tab.createdAt);
  object.encode("lastAccessedAt", tab.lastAccessedAt);
  return object.take();
}

ostrel::BrowserTab decodeTab(const foundation::JsonDecoder& decoder) {
  const auto privacyText = decoder.decode<std::string>("privacy");
  const auto privacy = ostrel::tabPrivacyFromRaw(privacyText);
  if (!privacy) decoder.at("privacy").fail(foundation::DecodingError::Kind::dataCorrupted, "unknown privacy");
  return ostrel::BrowserTab(decoder.decode<foundation::UUID>("id"), decoder.decode<std::string>("title"),
                            decoder.decodeIfPresent<foundation::URL>("url"), *privacy,
                            decoder.decode<foundation::Date>("createdAt"),
                            decoder.decode<foundation::Date>("lastAccessedAt"));
}

struct Snapshot {
  std::vector<ostrel::BrowserTab> tabs;
  foundation::UUID selectedTabID;
};

} // namespace

std::string_view toRaw(SnapshotError error) {
  switch (error) {
    case SnapshotError::encodingFailed: return "encodingFailed";
    case SnapshotError::unreadable: return "unreadable";
    case SnapshotError::unknownVersion: return "unknownVersion";
  }
  return "unreadable";
}

std::expected<std::string, SnapshotError> BrowserSessionSnapshotCodec::encode(const ostrel::BrowserSession& session) {
  try {
    const foundation::JsonEncoder encoder(detail::codingOptions());
    auto object = encoder.object();
    object.encode("version", currentVersion);
    object.encode("selectedTabID", session.selectedTabID());
    foundation::Json tabs = foundation::Json::array();
    std::size_t index = 0;
    for (const auto& tab : session.tabs()) {
      tabs.push_back(encodeTab(encoder.child("tabs[" + std::to_string(index++) + "]"), tab));
    }
    object.encode("tabs", tabs);
    return foundation::jsonText(object.take());
  } catch (const foundation::detail::EncodingFailure&) {
    return std::unexpected(SnapshotError::encodingFailed);
  }
}

std::expected<ostrel::BrowserSession, SnapshotError> BrowserSessionSnapshotCodec::decode(std::string_view text) {
  auto json = foundation::parseJsonText(text);
  if (!json || !json->is_object()) return std::unexpected(SnapshotError::unreadable);
  try {
    const foundation::JsonDecoder decoder(*json, detail::codingOptions());
    const auto version = decoder.decode<std::int64_t>("version");
    if (version > currentVersion) return std::unexpected(SnapshotError::unknownVersion);
    if (version < 1) return std::unexpected(SnapshotError::unreadable);
    std::vector<ostrel::BrowserTab> tabs;
    for (const auto& element : decoder.at("tabs").elements()) tabs.push_back(decodeTab(element));
    const auto selected = decoder.decodeIfPresent<foundation::UUID>("selectedTabID");
    return ostrel::BrowserSession::restored(std::move(tabs), selected);
  } catch (const foundation::detail::DecodingFailure&) {
    return std::unexpected(SnapshotError::unreadable);
  } catch (const nlohmann::json::exception&) {
    return std::unexpected(SnapshotError::unreadable);
  }
}

} // namespace ledrum
