#pragma once
// A chapter's body as the reader's plain text. White space runs collapse as a
// browser collapses them (kept in <pre>); paragraphs are apart by a blank
// line; table rows are lines with their cells apart by a tab; list items are
// lines led by a bullet or their number; quotes and nested lists are set in
// by ideographic spaces; a formula is one run of its text; an image is one
// U+FFFC, on a line of its own at the edge of a paragraph and inline between
// words. Ruby annotations are left out. Walks the tree without recursion.
#include <string>
#include <string_view>
#include <vector>

#include <libxml/tree.h>

#include "reader/formats/epub/EPUBChapterContent.h"

namespace reader {

std::string epubChapterText(xmlNode* root, std::vector<EPUBChapterImageReference>& references);

// The text with its white space runs as single spaces, trimmed.
std::string epubCollapsedWhitespace(std::string_view text);

} // namespace reader
