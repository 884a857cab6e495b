/*
 * Builds a map from archive path to chapter title out of a book's own table of contents.
 * readEPUBNavigationTitles tries the package's navigation document and then its NCX, handing the
 * bytes to epubNavigationTitles. That parses them as HTML and picks one of two collectors by
 * whether a nav element is found. Both collectors feed one TitleCollector, which resolves each
 * link against the document's own path and keeps the first title for a file.
 */
#include "reader/formats/epub/EPUBNavigation.h"

#include <libxml/tree.h>

#include "browser-model/HtmlMarkup.h"
#include "foundation/AsciiText.h"
#include "reader/formats/epub/EPUBChapterContent.h"
#include "reader/formats/epub/EPUBMarkupWalk.h"
#include "reader/formats/epub/EPUBPaths.h"
#include "reader/text/Unicode.h"

namespace reader {
namespace {

bool isElement(const xmlNode* node, std::string_view name) {
  return node->type == XML_ELEMENT_NODE && node->name && name == reinterpret_cast<const char*>(node->name);
}

using epubmarkup::attribute;

// Every node below `root` in document order; `visit` says whether to go below a node.
template <typename Visit>
void visitBelow(xmlNode* root, Visit visit) {
  epubmarkup::walk(root, visit, [](xmlNode*) {});
}

// Spaces and line breaks of any run become one space; trimmed.
std::string label(const xmlNode* node) {
  const std::string raw = ostrel::html::textContent(node);
  std::string out;
  out.reserve(raw.size());
  bool space = false;
  for (const char c : raw) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      space = !out.empty();
      continue;
    }
    // A space waits until another character follows it, which trims the end; the empty check above
    // trims the start. " A \n B " gives "A B".
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

class TitleCollector {
public:
  explicit TitleCollector(std::string_view documentPath) : documentPath(documentPath) {}

  void add(std::string_view reference, const std::string& text) {
    // A link without text does not claim its file, so a later link to the same file can still name
    // it.
    if (text.empty()) return;
    const auto path = resolveEPUBPath(reference, documentPath);
    if (!path) return;
    auto key = EPUBEntryIndex::key(*path);
    // The first title wins. "ch1.xhtml" and "ch1.xhtml#s2" share a key once the fragment is
    // dropped, so a section's label does not replace the chapter's.
    if (titles.contains(key)) return;
    // Trimmed again: the cut may end on a space.
    titles.emplace(std::move(key), std::string(text::trimWhitespace(epubDisplayTitle(text, ""))));
  }

  EPUBNavigationTitles titles;

private:
  // A view only: the path it was built from must outlive the collector.
  std::string_view documentPath;
};

// The <nav> whose epub:type holds "toc", else the first <nav>.
xmlNode* tableOfContents(xmlNode* top) {
  xmlNode* first = nullptr;
  xmlNode* toc = nullptr;
  visitBelow(top, [&](xmlNode* node) {
    // Returning false skips what is below a node but does not end the walk, so the nodes that
    // remain are turned away here.
    if (toc) return false;
    if (!isElement(node, "nav")) return node->type == XML_ELEMENT_NODE;
    if (!first) first = node;
    // Joined with spaces so that one substring search covers all three attributes; a role of
    // "doc-toc" matches too.
    const auto type = foundation::asciiLowercased(attribute(node, "epub:type") + " " + attribute(node, "type") + " " +
                                                  attribute(node, "role"));
    if (type.find("toc") != std::string::npos) toc = node;
    return false;
  });
  return toc ? toc : first;
}

void collectNavigationDocument(xmlNode* nav, TitleCollector& collector) {
  visitBelow(nav, [&](xmlNode* node) {
    if (!isElement(node, "a")) return node->type == XML_ELEMENT_NODE;
    if (const auto href = attribute(node, "href"); !href.empty()) collector.add(href, label(node));
    return false;
  });
}

// <navPoint><navLabel><text>…</text></navLabel><content src="…"/>: a label
// goes with the content element that follows it.
void collectNCX(xmlNode* top, TitleCollector& collector) {
  std::string pending;
  visitBelow(top, [&](xmlNode* node) {
    if (isElement(node, "navlabel")) {
      pending = label(node);
      return false;
    }
    // A content element is also gone into, so entries nested inside it are still found.
    if (isElement(node, "content")) {
      if (const auto source = attribute(node, "src"); !source.empty()) collector.add(source, pending);
      // Cleared so that a content element without a label of its own does not take the previous
      // entry's.
      pending.clear();
    }
    return node->type == XML_ELEMENT_NODE;
  });
}

} // namespace

EPUBNavigationTitles epubNavigationTitles(std::string_view document, std::string_view documentPath) {
  const auto parsed = ostrel::html::parse(decodeEPUBChapter(document));
  if (!parsed) return {};
  auto* top = reinterpret_cast<xmlNode*>(parsed.get());
  TitleCollector collector(documentPath);
  if (auto* nav = tableOfContents(top))
    collectNavigationDocument(nav, collector);
  else
    collectNCX(top, collector);
  // A member of a local is not moved implicitly on return; without std::move the map would be
  // copied.
  return std::move(collector.titles);
}

EPUBNavigationTitles readEPUBNavigationTitles(const EPUBPackage& package, const EPUBArchive& archive,
                                              const EPUBEntryIndex& entries) {
  // A candidate that is not listed, cannot be read or gives no titles passes the turn to the next
  // one, so the NCX also serves when the navigation document names nothing.
  for (const auto& id : {package.navigationID, package.ncxID}) {
    const auto item = id ? package.manifest.find(*id) : package.manifest.end();
    if (item == package.manifest.end()) continue;
    const auto path = resolveEPUBPath(item->second.href, package.packagePath);
    if (!path) continue;
    auto bytes = archive.readEntry(*path, entries, EPUBNavigationLimits::documentBytes);
    if (!bytes) continue;
    auto titles = epubNavigationTitles(*bytes, *path);
    if (!titles.empty()) return titles;
  }
  return {};
}

} // namespace reader
