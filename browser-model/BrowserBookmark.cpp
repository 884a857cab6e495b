/*
 * Builds the two bookmark records and converts them to and from JSON objects. Each record has an
 * encoder and a decoder that share the same key strings, so a key changed in one must change in
 * the other or stored data no longer reads back. The decoders gather the fields into locals and
 * pass them to the constructors, which store them without checking. The unused type_identity
 * parameter picks the decoder, since overloads can't differ by return type alone.
 */
#include "browser-model/BrowserBookmark.h"

namespace ostrel {

// Inside the parentheses the names mean the parameters, not the members. The strings and the URL
// are moved from, so a constructor body that read those names would see moved-from values.
BrowserBookmark::BrowserBookmark(foundation::UUID id, std::string title, foundation::URL url, std::string folder,
                                 std::optional<foundation::UUID> parentFolderID, std::int64_t sortOrder,
                                 foundation::Date createdAt, foundation::Date updatedAt)
    : id(id),
      title(std::move(title)),
      url(std::move(url)),
      folder(std::move(folder)),
      parentFolderID(parentFolderID),
      sortOrder(sortOrder),
      createdAt(createdAt),
      updatedAt(updatedAt) {}

BrowserBookmarkFolder::BrowserBookmarkFolder(foundation::UUID id, std::string title,
                                             std::optional<foundation::UUID> parentID, std::int64_t sortOrder,
                                             foundation::Date createdAt, foundation::Date updatedAt)
    : id(id), title(std::move(title)), parentID(parentID), sortOrder(sortOrder), createdAt(createdAt), updatedAt(updatedAt) {}

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const BrowserBookmark& bookmark) {
  auto object = encoder.object();
  object.encode("id", bookmark.id);
  object.encode("title", bookmark.title);
  object.encode("url", bookmark.url);
  object.encode("folder", bookmark.folder);
  // Left out when empty, so a top-level bookmark has no such key, while an empty folder title is
  // still written as "".
  object.encodeIfPresent("parentFolderID", bookmark.parentFolderID);
  object.encode("sortOrder", bookmark.sortOrder);
  object.encode("createdAt", bookmark.createdAt);
  object.encode("updatedAt", bookmark.updatedAt);
  return object.take();
}

BrowserBookmark jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<BrowserBookmark>) {
  const auto id = decoder.decode<foundation::UUID>("id");
  auto title = decoder.decode<std::string>("title");
  auto url = decoder.decode<foundation::URL>("url");
  // The defaults don't survive as gaps: a bookmark read without folder and sortOrder is written
  // back with "" and 0, but still without parentFolderID.
  auto folder = decoder.decodeIfPresent<std::string>("folder").value_or("");
  const auto parent = decoder.decodeIfPresent<foundation::UUID>("parentFolderID");
  const auto sortOrder = decoder.decodeIfPresent<std::int64_t>("sortOrder").value_or(0);
  const auto createdAt = decoder.decode<foundation::Date>("createdAt");
  const auto updatedAt = decoder.decode<foundation::Date>("updatedAt");
  return BrowserBookmark(id, std::move(title), std::move(url), std::move(folder), parent, sortOrder, createdAt, updatedAt);
}

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const BrowserBookmarkFolder& folder) {
  auto object = encoder.object();
  object.encode("id", folder.id);
  object.encode("title", folder.title);
  object.encodeIfPresent("parentID", folder.parentID);
  object.encode("sortOrder", folder.sortOrder);
  object.encode("createdAt", folder.createdAt);
  object.encode("updatedAt", folder.updatedAt);
  return object.take();
}

BrowserBookmarkFolder jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<BrowserBookmarkFolder>) {
  const auto id = decoder.decode<foundation::UUID>("id");
  auto title = decoder.decode<std::string>("title");
  const auto parent = decoder.decodeIfPresent<foundation::UUID>("parentID");
  // Required here, unlike a bookmark's sortOrder, which falls back to 0. A field added later needs
  // decodeIfPresent if folders already stored are to stay readable.
  const auto sortOrder = decoder.decode<std::int64_t>("sortOrder");
  const auto createdAt = decoder.decode<foundation::Date>("createdAt");
  const auto updatedAt = decoder.decode<foundation::Date>("updatedAt");
  return BrowserBookmarkFolder(id, std::move(title), parent, sortOrder, createdAt, updatedAt);
}

} // namespace ostrel
