/*
 * Turns a browser session and its tabs' history bytes into one JSON text and back. Encoding walks
 * the tabs in order and carries a running byte total, which decides whose history still fits.
 * Decoding checks the version first, then reads the tabs strictly and their histories leniently: a
 * bad tab field fails the whole snapshot, while a bad history costs only itself. The session is
 * rebuilt before the histories are filtered, because only the rebuilt session tells which tabs
 * remain.
 */
#include "ledrum/BrowserSessionSnapshotCodec.h"

#include "foundation/Base64.h"
#include "foundation/JsonCoding.h"
#include "ledrum/StoreFile.h"

namespace ledrum {
namespace {

constexpr std::int64_t currentVersion = 1;

constexpr const char* historyKey = "history";

// A null history leaves the key out altogether, which decodeHistory reads as no history.
foundation::Json encodeTab(const foundation::JsonEncoder& encoder, const ostrel::BrowserTab& tab,
                           const std::string* history) {
  auto object = encoder.object();
  object.encode("id", tab.id);
  object.encode("title", tab.title);
  object.encodeIfPresent("url", tab.url);
  object.encode("privacy", std::string(ostrel::toRaw(tab.privacy)));
  object.encode("createdAt", tab.createdAt);
  object.encode("lastAccessedAt", tab.lastAccessedAt);
  auto json = object.take();
  if (history) json[historyKey] = foundation::base64Encode(*history);
  return json;
}

// The tab's history if it may be kept: a standard tab's, within both limits.
const std::string* keptHistory(const TabHistories& histories, const ostrel::BrowserTab& tab, std::size_t& total) {
  if (tab.isPrivate()) return nullptr;
  const auto it = histories.find(tab.id);
  if (it == histories.end() || it->second.empty()) return nullptr;
  // Only a kept history adds to the total, so a smaller one can still fit after a larger one was
  // refused. With 1,040,000 bytes kept, 10,000 more would pass the limit of 1,048,576 and are left
  // out, but 5,000 from a later tab are kept. A sum exactly at the limit is allowed.
  const auto size = it->second.size();
  if (size > BrowserSessionSnapshotCodec::tabHistoryByteLimit) return nullptr;
  if (total + size > BrowserSessionSnapshotCodec::sessionHistoryByteLimit) return nullptr;
  total += size;
  return &it->second;
}

// Reports every defect as no history instead of throwing, so that the caller can keep the tab.
std::optional<std::string> decodeHistory(const foundation::Json& tab) {
  const auto it = tab.find(historyKey);
  if (it == tab.end() || !it->is_string()) return std::nullopt;
  const auto& text = it->get_ref<const std::string&>();
  // Four characters of base64 for every three bytes or fewer.
  constexpr auto longestText = (BrowserSessionSnapshotCodec::tabHistoryByteLimit + 2) / 3 * 4;
  // The limit of 65,536 bytes gives 65,538 / 3 * 4 = 87,384 characters, so longer text is refused
  // before any decoding. Text of that length can still hold 65,538 bytes, hence the second size
  // check on the decoded bytes.
  if (text.size() > longestText) return std::nullopt;
  auto bytes = foundation::strictBase64Decode(text);
  if (!bytes || bytes->empty() || bytes->size() > BrowserSessionSnapshotCodec::tabHistoryByteLimit) return std::nullopt;
  return bytes;
}

ostrel::BrowserTab decodeTab(const foundation::JsonDecoder& decoder) {
  const auto privacyText = decoder.decode<std::string>("privacy");
  const auto privacy = ostrel::tabPrivacyFromRaw(privacyText);
  // fail has to leave by throwing, because *privacy is dereferenced just below. The exception ends
  // the whole decode as unreadable, not just this tab.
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
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "unreadable";
}

std::expected<std::string, SnapshotError> BrowserSessionSnapshotCodec::encode(const ostrel::BrowserSession& session,
                                                                              const TabHistories& histories) {
  try {
    const foundation::JsonEncoder encoder(detail::codingOptions());
    auto object = encoder.object();
    object.encode("version", currentVersion);
    object.encode("selectedTabID", session.selectedTabID());
    foundation::Json tabs = foundation::Json::array();
    std::size_t index = 0;
    std::size_t historyBytes = 0;
    for (const auto& tab : session.tabs()) {
      tabs.push_back(encodeTab(encoder.child("tabs[" + std::to_string(index++) + "]"), tab,
                               keptHistory(histories, tab, historyBytes)));
    }
    object.encode("tabs", tabs);
    return foundation::jsonText(object.take());
  } catch (const foundation::detail::EncodingFailure&) {
    return std::unexpected(SnapshotError::encodingFailed);
  }
}

std::expected<ostrel::BrowserSession, SnapshotError> BrowserSessionSnapshotCodec::decode(std::string_view text) {
  auto snapshot = decodeSnapshot(text);
  // The histories are decoded as well and then dropped with the snapshot.
  if (!snapshot) return std::unexpected(snapshot.error());
  return std::move(snapshot->session);
}

std::expected<BrowserSessionSnapshot, SnapshotError>
BrowserSessionSnapshotCodec::decodeSnapshot(std::string_view text) {
  auto json = foundation::parseJsonText(text);
  if (!json || !json->is_object()) return std::unexpected(SnapshotError::unreadable);
  try {
    const foundation::JsonDecoder decoder(*json, detail::codingOptions());
    const auto version = decoder.decode<std::int64_t>("version");
    // Checked before the tabs are read, so a newer layout is not mistaken for damage: version 2
    // gives unknownVersion, 0 gives unreadable.
    if (version > currentVersion) return std::unexpected(SnapshotError::unknownVersion);
    if (version < 1) return std::unexpected(SnapshotError::unreadable);
    std::vector<ostrel::BrowserTab> tabs;
    TabHistories histories;
    // The raw array is kept beside the decoder's elements so that decodeHistory can look at a
    // field without throwing. Both views cover the same array, so one index serves both.
    const auto& tabList = json->at("tabs");
    const auto elements = decoder.at("tabs").elements();
    for (std::size_t index = 0; index < elements.size(); ++index) {
      auto tab = decodeTab(elements[index]);
      // The first tab of an identifier is the one a restore keeps.
      if (!tab.isPrivate() && !histories.contains(tab.id))
        if (auto history = decodeHistory(tabList.at(index))) histories.emplace(tab.id, std::move(*history));
      // The tab is moved from here, so its identifier and privacy must be used before this.
      tabs.push_back(std::move(tab));
    }
    const auto selected = decoder.decodeIfPresent<foundation::UUID>("selectedTabID");
    auto session = ostrel::BrowserSession::restored(std::move(tabs), selected);
    // Has to follow the restore, which may not keep every tab, and come before the session is
    // moved into the result.
    std::erase_if(histories, [&](const auto& entry) { return !session.tab(entry.first); });
    return BrowserSessionSnapshot{std::move(session), std::move(histories)};
  } catch (const foundation::detail::DecodingFailure&) {
    return std::unexpected(SnapshotError::unreadable);
  } catch (const nlohmann::json::exception&) {
    return std::unexpected(SnapshotError::unreadable);
  }
}

} // namespace ledrum
