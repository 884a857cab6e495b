/*
 * Finds a book's package document through its container document and reads the title, language,
 * manifest, spine, cover and contents ids from it. readEPUBPackage runs the two steps in order, as
 * the second needs the path the first one finds. Each document goes through parseXML, which calls
 * a delegate's static callbacks with the delegate itself as context. The callbacks only gather
 * values; parseEPUBPackage checks ids against the manifest after the parse, when all the items are
 * known.
 */
#include "reader/formats/epub/EPUBPackage.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <climits>

#include "foundation/AsciiText.h"
#include "reader/formats/epub/EPUBPaths.h"
#include "reader/text/Unicode.h"

namespace reader {
namespace {

std::string lowercasedASCII(const xmlChar* name) {
  return foundation::asciiLowercased(name ? reinterpret_cast<const char*>(name) : "");
}

// The value of the attribute written exactly as `name`, if any.
std::optional<std::string> attribute(const xmlChar** attributes, std::string_view name) {
  // libxml2 passes null for an element without attributes. Otherwise the array alternates names
  // and values and ends with a null name, hence the step of two.
  if (!attributes) return std::nullopt;
  for (std::size_t i = 0; attributes[i]; i += 2) {
    if (reinterpret_cast<const char*>(attributes[i]) == name)
      return std::string(attributes[i + 1] ? reinterpret_cast<const char*>(attributes[i + 1]) : "");
  }
  return std::nullopt;
}

// Whether a space-separated list holds the token.
bool hasToken(const std::optional<std::string>& list, std::string_view token) {
  if (!list) return false;
  std::string_view rest = *list;
  while (!rest.empty()) {
    const auto start = rest.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    // The last token has no space after it, so the search gives npos; the minimum turns that into
    // the remaining length. For "nav cover-image" the ends are 3 and then 11.
    const auto end = std::min(rest.find_first_of(" \t\r\n"), rest.size());
    if (rest.substr(0, end) == token) return true;
    rest.remove_prefix(end);
  }
  return false;
}

// Pictures a cover may be: what every build of the image loader reads.
bool isRasterImage(const std::string& mediaType) {
  const auto type = foundation::asciiLowercased(mediaType);
  return type == "image/jpeg" || type == "image/jpg" || type == "image/png" || type == "image/gif" ||
         type == "image/webp";
}

struct EPUBContainerXMLDelegate {
  // Stays unset after a rootfile without a full-path, so the next rootfile can still supply one.
  std::optional<std::string> rootPath;

  static void startElement(void* context, const xmlChar* name, const xmlChar** attributes) {
    auto& self = *static_cast<EPUBContainerXMLDelegate*>(context);
    // The first rootfile is the book's default rendition; later ones are alternatives (braille, fixed layout).
    if (!self.rootPath && lowercasedASCII(name).ends_with("rootfile"))
      self.rootPath = attribute(attributes, "full-path");
  }
};

// Gathers the package document's values in one pass. The ids from the spine and from the cover
// meta are kept as written and may name no manifest item; parseEPUBPackage drops such ids for the
// cover and the NCX.
struct EPUBPackageXMLDelegate {
  std::string title;
  std::map<std::string, EPUBPackageManifestItem> manifest;
  std::vector<std::string> spine;
  std::optional<std::string> propertyCover, metaCover;
  std::optional<std::string> navigation, spineToc, ncxItem;
  ReaderPageProgression pageProgression = ReaderPageProgression::unstated;
  // The text callback carries no element name and may deliver one text in several pieces. The flag
  // tells it where it is, and the buffer joins the pieces until the end tag; the language works
  // the same way.
  bool isReadingTitle = false;
  std::string titleBuffer;
  std::optional<std::string> language;
  bool isReadingLanguage = false;
  std::string languageBuffer;

  static bool isTitle(const std::string& name) { return name == "dc:title" || name == "title"; }
  static bool isLanguage(const std::string& name) { return name == "dc:language" || name == "language"; }

  static void startElement(void* context, const xmlChar* rawName, const xmlChar** attributes) {
    auto& self = *static_cast<EPUBPackageXMLDelegate*>(context);
    const std::string name = lowercasedASCII(rawName);
    if (isTitle(name)) {
      self.isReadingTitle = true;
      self.titleBuffer.clear();
    } else if (isLanguage(name)) {
      self.isReadingLanguage = true;
      self.languageBuffer.clear();
    } else if (name == "meta" || name.ends_with(":meta")) {
      // An absent name compares unequal to "cover". A cover meta without content leaves metaCover
      // unset, so a later one can fill it.
      if (attribute(attributes, "name") == "cover" && !self.metaCover)
        self.metaCover = attribute(attributes, "content");
    } else if (name == "spine" || name.ends_with(":spine")) {
      self.spineToc = attribute(attributes, "toc");
      const auto direction =
          foundation::asciiLowercased(attribute(attributes, "page-progression-direction").value_or(""));
      // Any other value, "default" included, leaves the progression as it was.
      if (direction == "rtl")
        self.pageProgression = ReaderPageProgression::rightToLeft;
      else if (direction == "ltr")
        self.pageProgression = ReaderPageProgression::leftToRight;
    } else if (name.ends_with("itemref")) {
      // Order and repeats are kept; an itemref without an idref adds nothing.
      if (auto idref = attribute(attributes, "idref")) self.spine.push_back(std::move(*idref));
    } else if (name.ends_with("item")) {
      auto id = attribute(attributes, "id");
      auto href = attribute(attributes, "href");
      const auto properties = attribute(attributes, "properties");
      // An item counts only with both an id and an href. The first item to match each of these
      // three checks is kept.
      if (id && href && !self.propertyCover && hasToken(properties, "cover-image")) self.propertyCover = *id;
      if (id && href && !self.navigation && hasToken(properties, "nav")) self.navigation = *id;
      if (id && href && !self.ncxItem &&
          foundation::asciiLowercased(attribute(attributes, "media-type").value_or("")) == "application/x-dtbncx+xml")
        self.ncxItem = *id;
      // Must come after the checks above, because the moves empty id and href. When an id is
      // repeated, the later item replaces the earlier one.
      if (id && href)
        self.manifest.insert_or_assign(std::move(*id), EPUBPackageManifestItem{
                                                           std::move(*href),
                                                           attribute(attributes, "media-type").value_or(""),
                                                       });
    }
  }

  static void endElement(void* context, const xmlChar* rawName) {
    auto& self = *static_cast<EPUBPackageXMLDelegate*>(context);
    const std::string name = lowercasedASCII(rawName);
    if (isLanguage(name)) {
      const auto tag = text::trimWhitespace(self.languageBuffer);
      // An empty language element is passed over, so the first one with text is kept.
      if (!self.language && !tag.empty()) self.language = std::string(tag);
      self.isReadingLanguage = false;
    }
    if (!isTitle(name)) return;
    // The first title with text wins: an empty title element leaves this empty for the next one to
    // fill.
    if (self.title.empty()) self.title = std::string(text::trimWhitespace(self.titleBuffer));
    self.isReadingTitle = false;
  }

  static void characters(void* context, const xmlChar* characters, int length) {
    auto& self = *static_cast<EPUBPackageXMLDelegate*>(context);
    // The text is not null-terminated, so the length must be passed on.
    if (self.isReadingTitle) self.titleBuffer.append(reinterpret_cast<const char*>(characters), length);
    if (self.isReadingLanguage) self.languageBuffer.append(reinterpret_cast<const char*>(characters), length);
  }
};

// Takes the parser's messages and drops them; parseXML reports failure through its result instead.
void quiet(void*, const char*, ...) {}

// SAX1 callbacks only: names arrive as written ("dc:title"), and without an
// entity declaration handler no entity is ever recorded, so none expands; a
// reference to one makes the document not well-formed.
bool parseXML(std::string_view document, xmlSAXHandler handler, void* delegate) {
  // xmlParseChunk takes its length as an int, so a larger document could not be passed in one
  // piece.
  if (document.size() > static_cast<std::size_t>(INT_MAX)) return false;
  static const bool initialized = (xmlInitParser(), true); // once, before threads share the parser
  (void)initialized;
  handler.warning = quiet;
  handler.error = quiet;
  handler.fatalError = quiet;
  xmlParserCtxtPtr context = xmlCreatePushParserCtxt(&handler, delegate, nullptr, 0, nullptr);
  if (!context) return false;
  xmlCtxtUseOptions(context, XML_PARSE_NONET);
  // The whole document goes in as one chunk. The final 1 marks the end of input, which is what
  // makes a document that breaks off count as not well-formed.
  xmlParseChunk(context, document.data(), static_cast<int>(document.size()), 1);
  // Read before the context is freed. The callbacks have already run for whatever came before an
  // error, so a caller must not use the delegate when this is false.
  const bool wellFormed = context->wellFormed != 0;
  // Entity declarations land in a stand-in document libxml2 makes for SAX
  // parsers (never consulted for our references); it is ours to free.
  if (context->myDoc) xmlFreeDoc(context->myDoc);
  xmlFreeParserCtxt(context);
  return wellFormed;
}

} // namespace

std::optional<std::string> epubPackagePath(std::string_view containerDocument) {
  EPUBContainerXMLDelegate delegate;
  // Zeroed, so events without a callback are ignored, and the unset `initialized` field keeps
  // libxml2 on the SAX1 callbacks the delegates are written for.
  xmlSAXHandler handler{};
  handler.startElement = EPUBContainerXMLDelegate::startElement;
  if (!parseXML(containerDocument, handler, &delegate) || !delegate.rootPath) return std::nullopt;
  auto path = normalizedArchivePath(*delegate.rootPath);
  if (!path.ends_with(".opf")) return std::nullopt;
  return path;
}

std::optional<EPUBPackage> parseEPUBPackage(std::string_view packageDocument, std::string packagePath) {
  EPUBPackageXMLDelegate delegate;
  xmlSAXHandler handler{};
  handler.startElement = EPUBPackageXMLDelegate::startElement;
  handler.endElement = EPUBPackageXMLDelegate::endElement;
  handler.characters = EPUBPackageXMLDelegate::characters;
  if (!parseXML(packageDocument, handler, &delegate)) return std::nullopt;
  if (delegate.manifest.empty() || delegate.spine.empty()) return std::nullopt;
  std::optional<std::string> cover;
  // In order of preference: the first of the two that the manifest holds is kept.
  // epubCoverImagePath relies on this check when it looks the id up.
  for (const auto& named : {delegate.propertyCover, delegate.metaCover})
    if (!cover && named && delegate.manifest.contains(*named)) cover = named;
  const auto listed = [&](const std::optional<std::string>& id) {
    return id && delegate.manifest.contains(*id) ? id : std::nullopt;
  };
  // A spine "toc" that names no manifest item counts as absent, so the item found by media type
  // still gets its chance.
  auto ncx = listed(delegate.spineToc);
  if (!ncx) ncx = listed(delegate.ncxItem);
  auto navigation = listed(delegate.navigation);
  // The lookups above read the manifest, so the moves wait until here. The values go by position
  // and must follow the order of the fields in EPUBPackage.
  return EPUBPackage{std::move(packagePath),
                     std::move(delegate.title),
                     std::move(delegate.manifest),
                     std::move(delegate.spine),
                     std::move(cover),
                     std::move(navigation),
                     std::move(ncx),
                     delegate.pageProgression,
                     std::move(delegate.language)};
}

std::optional<std::string> epubCoverImagePath(const EPUBPackage& package) {
  const auto resolved = [&](const EPUBPackageManifestItem& item) {
    return resolveEPUBPath(item.href, package.packagePath);
  };
  if (package.coverImageID) {
    // at() throws for an unknown id; parseEPUBPackage sets coverImageID only to an id in the
    // manifest.
    const auto& item = package.manifest.at(*package.coverImageID);
    // A cover item of another type, such as an SVG or a page, falls through to the search by name.
    if (isRasterImage(item.mediaType)) return resolved(item);
  }
  // The map is sorted by id, so among several matches the lowest id wins, not the first in the
  // document. A match whose path does not resolve ends the search with none.
  for (const auto& [id, item] : package.manifest) {
    if (!isRasterImage(item.mediaType)) continue;
    // Only the id and the file name count, not the folder: "images/MyCover.jpg" matches as
    // "mycover", while "covers/p1.jpg" is looked at as "p1".
    if (foundation::asciiLowercased(id).find("cover") != std::string::npos ||
        foundation::asciiLowercased(epubBaseName(item.href)).find("cover") != std::string::npos)
      return resolved(item);
  }
  return std::nullopt;
}

EPUBResult<EPUBPackage> readEPUBPackage(const EPUBArchive& archive, const EPUBEntryIndex& entries) {
  auto container = archive.readEntry(EPUBPackageLimits::containerPath, entries, EPUBPackageLimits::containerBytes);
  // A failed read keeps the archive's own error; a document that was read but cannot be used
  // becomes invalidArchive.
  if (!container) return std::unexpected(container.error());
  auto packagePath = epubPackagePath(*container);
  if (!packagePath) return epubFailure(ReaderDocumentError::invalidArchive);
  auto document = archive.readEntry(*packagePath, entries, EPUBPackageLimits::packageBytes);
  if (!document) return std::unexpected(document.error());
  auto package = parseEPUBPackage(*document, std::move(*packagePath));
  if (!package) return epubFailure(ReaderDocumentError::invalidArchive);
  return std::move(*package);
}

} // namespace reader
