#pragma once
// Markup from outside (book chapters, advertised pages) read by libxml2's HTML
// parser with recovery, so any text gives a tree: no network, no DTD and no
// entity loading, every HTML named entity known. Callers walk the tree with
// libxml2's own types and link libxml2.
#include <memory>
#include <string>
#include <string_view>

typedef struct _xmlDoc xmlDoc;
typedef struct _xmlNode xmlNode;

namespace ostrel::html {

struct DocumentFree {
  void operator()(xmlDoc* document) const;
};
using Document = std::unique_ptr<xmlDoc, DocumentFree>;

// The parser compares each attribute of a tag with all before it: a tag's
// attributes after this many are left out, so a hostile tag stays cheap.
inline constexpr std::size_t maximumAttributesPerTag = 100;

// The markup (UTF-8, whatever it declares) as a tree. Before parsing, a
// DOCTYPE goes with its internal subset (no declared entity is ever expanded),
// CDATA sections become text and long attribute lists are cut; nesting deeper
// than the parser's limit is not followed. Null only when libxml2 fails to
// allocate.
Document parse(std::string_view utf8Markup);

// The markup as handed to the parser (exposed for tests and fuzzing).
std::string preparedMarkup(std::string_view utf8Markup);

// The element's (or document node's) first descendant element of that
// lower-case name, in document order; null when there is none.
xmlNode* firstElementNamed(xmlNode* root, std::string_view name);

// The text of every text node below the node, in document order.
std::string textContent(const xmlNode* node);

} // namespace ostrel::html
