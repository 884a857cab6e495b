#pragma once
// The bookmark library's two records. They hold data only; tree rules (parents
// that exist, no cycles, unique sort orders) belong to their owner.
#include <cstdint>
#include <optional>
#include <string>

#include "foundation/Date.h"
#include "foundation/JsonCoding.h"
#include "foundation/URL.h"
#include "foundation/UUID.h"

namespace ostrel {

struct BrowserBookmark {
  foundation::UUID id;
  std::string title;
  foundation::URL url;
  std::string folder; // copy of the holding folder's title; empty at the top level
  std::optional<foundation::UUID> parentFolderID;
  std::int64_t sortOrder = 0;
  foundation::Date createdAt;
  foundation::Date updatedAt;

  BrowserBookmark(foundation::UUID id, std::string title, foundation::URL url, std::string folder,
                  std::optional<foundation::UUID> parentFolderID, std::int64_t sortOrder, foundation::Date createdAt,
                  foundation::Date updatedAt);

  bool operator==(const BrowserBookmark&) const = default;
};

struct BrowserBookmarkFolder {
  foundation::UUID id;
  std::string title;
  std::optional<foundation::UUID> parentID;
  std::int64_t sortOrder = 0;
  foundation::Date createdAt;
  foundation::Date updatedAt;

  BrowserBookmarkFolder(foundation::UUID id, std::string title, std::optional<foundation::UUID> parentID,
                        std::int64_t sortOrder, foundation::Date createdAt, foundation::Date updatedAt);

  bool operator==(const BrowserBookmarkFolder&) const = default;
};

// A bookmark may lack "folder" (empty), "parentFolderID" (top level) and "sortOrder" (0).
foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const BrowserBookmark& bookmark);
BrowserBookmark jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<BrowserBookmark>);
// A folder may lack only "parentID" (top level).
foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const BrowserBookmarkFolder& folder);
BrowserBookmarkFolder jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<BrowserBookmarkFolder>);

} // namespace ostrel
