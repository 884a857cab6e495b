#include "reader/formats/epub/EPUBChapterText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unicode/uchar.h>

#include "foundation/AsciiText.h"
#include "reader/formats/epub/EPUBMarkupWalk.h"
#include "reader/text/Unicode.h"

namespace reader {
namespace {

using epubmarkup::attribute;
using epubmarkup::isNamed;
using epubmarkup::isOneOf;

// MathML's annotations hold the formula again in another notation. Ruby's
// parentheses (rp) are written around each reading (rt) whether or not the
// book has them.
constexpr std::array skippedTags{"script", "style", "noscript", "template", "rp", "annotation", "annotation-xml"};
// Classes books give a verse's line numbers, which a style sheet sets apart.
constexpr std::array lineNumberClasses{"linenum",    "line-num",    "lineno",   "line-no",
                                       "linenumber", "line-number", "versenum", "verse-num"};
// SVG <text> too: a page drawn in SVG keeps its lines apart.
constexpr std::array paragraphTags{"p",  "div", "section", "article", "header", "footer", "h1",
                                   "h2", "h3",  "h4",      "h5",      "h6",     "text"};
constexpr std::array imageSourceAttributes{"src", "xlink:href", "data-src"};
constexpr std::array bullets{"\u2022 ", "\u25E6 ", "\u25AA "};
constexpr std::string_view indentUnit = "\u3000\u3000"; // two ideographic spaces: the width of a paragraph indent
constexpr int deepestIndent = 4;
constexpr std::int64_t largestListNumber = 1'000'000'000;

// The first non-empty source among the attributes an image may carry.
std::string imageSource(const xmlNode* node) {
  for (const char* name : imageSourceAttributes)
    if (auto value = attribute(node, name); !value.empty()) return value;
  return {};
}

std::string altText(const xmlNode* node) {
  const auto alt = attribute(node, "alt");
  return alt.substr(0, text::advanceGraphemes(alt, 0, EPUBChapterLimits::altTextCharacters));
}

// The length of the collapsible space at `at` (HTML white space, no-break,
// en or em space), else 0.
std::size_t spaceLength(std::string_view text, std::size_t at) {
  switch (text[at]) {
  case ' ':
  case '\t':
  case '\n':
  case '\r':
  case '\f': return 1;
  default: break;
  }
  const auto rest = text.substr(at);
  if (rest.starts_with("\xC2\xA0")) return 2;
  if (rest.starts_with("\xE2\x80\x82") || rest.starts_with("\xE2\x80\x83")) return 3;
  return 0;
}

std::optional<std::int64_t> listNumber(const std::string& value) {
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  return std::clamp(number, -largestListNumber, largestListNumber);
}

// "12." or "3)" or "1.2" or "IV." at the start: an item numbered in its own text.
bool startsWithOwnNumber(std::string_view text) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0)
    while (digits < text.size() && std::string_view("IVXLCivxlc").find(text[digits]) != std::string_view::npos)
      ++digits;
  return digits > 0 && digits < text.size() && (text[digits] == '.' || text[digits] == ')');
}

// Writes the text: what is owed before the next visible content (breaks,
// a space, cell tabs, an item's marker, a line's indent) is held until that
// content comes, so nothing trails and structure never stacks up blank lines.
class ChapterTextWriter {
public:
  struct Nesting {
    int quotes = 0;
    int lists = 0;
    int tables = 0;
    int formulas = 0;
    int preformatted = 0;
  } nesting;

  void text(std::string_view s) {
    if (nesting.preformatted > 0) return preformatted(s);
    for (std::size_t i = 0; i < s.size();) {
      if (std::size_t length = spaceLength(s, i); length > 0) {
        pendingSpace = true;
        for (i += length; i < s.size() && (length = spaceLength(s, i)) > 0;) i += length;
        continue;
      }
      const std::size_t start = i;
      while (i < s.size() && spaceLength(s, i) == 0) ++i;
      if (pendingMarkerIsNumber && startsWithOwnNumber(s.substr(start))) pendingMarker.clear();
      beginContent();
      out.append(s.substr(start, i - start));
      imageRunStart = std::string::npos;
    }
  }

  // Text joined to what came before without a space (a ruby reading's
  // parentheses).
  void joined(std::string_view s) {
    pendingSpace = false;
    beginContent();
    out.append(s);
    imageRunStart = std::string::npos;
  }

  // Content set apart by a style sheet (a verse's line number): a space on
  // either side.
  void space() { pendingSpace = true; }

  // An image at the start of a line takes the line; one after words stays
  // inline unless its paragraph ends with it (endImageRun).
  void image() {
    const bool lineStart = out.empty() || pendingBreaks > 0 || out.back() == '\n';
    const bool free = nesting.tables == 0 && nesting.formulas == 0 && pendingMarker.empty() && pendingTabs == 0;
    beginContent();
    if (free && lineStart) {
      out += objectReplacementCharacter;
      pendingBreaks = 1;
      return;
    }
    if (free && imageRunStart == std::string::npos) imageRunStart = out.back() == ' ' ? out.size() - 1 : out.size();
    out += objectReplacementCharacter;
  }

  void block(int breaks) {
    if (nesting.formulas > 0 || leadingBlocksIgnored) return;
    endImageRun();
    pendingBreaks = std::max(pendingBreaks, breaks);
    pendingSpace = false;
  }

  void lineBreak() {
    if (nesting.formulas > 0 || leadingBlocksIgnored || out.empty()) return;
    endImageRun();
    appendBreaks(pendingBreaks);
    appendBreaks(1);
    pendingBreaks = 0;
    pendingSpace = false;
  }

  // A row, or a list item: the first follows what came before, the next ones
  // start the line after the previous one, whatever blocks ended it.
  void line(bool first) {
    pendingTabs = 0;
    lineOwed = true;
    if (first) return block(1);
    endImageRun();
    pendingBreaks = out.empty() ? 0 : 1;
    pendingSpace = false;
  }

  void cell(bool first) {
    if (!first) {
      endImageRun();
      if (!lineOwed) pendingBreaks = 0; // the breaks of blocks in the cell before go
      pendingSpace = false;
      ++pendingTabs;
    }
    leadingBlocksIgnored = true;
  }

  // `numbered`: the marker is a number, left out when the item's text starts
  // with a number of its own ("1. Introduction").
  void item(std::string marker, bool numbered) {
    if (!pendingMarker.empty()) { // an item whose first content is a list
      beginContent();
      pendingBreaks = 1;
    }
    pendingMarker = std::move(marker);
    pendingMarkerIsNumber = numbered;
    leadingBlocksIgnored = true;
  }

  // An item that held nothing still shows its marker.
  void endItem() {
    if (!pendingMarker.empty()) beginContent();
  }

  std::string finish() {
    endImageRun();
    return std::string(text::trimWhitespace(out));
  }

private:
  void preformatted(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
      const auto end = std::min(s.find('\n', i), s.size());
      std::string_view piece = s.substr(i, end - i);
      if (piece.ends_with('\r')) piece.remove_suffix(1);
      if (!piece.empty()) {
        beginContent();
        out.append(piece);
        imageRunStart = std::string::npos;
      }
      if (end < s.size()) {
        leadingBlocksIgnored = false;
        lineBreak();
      }
      i = end + 1;
    }
  }

  void beginContent() {
    if (out.empty()) {
      pendingBreaks = 0;
      pendingSpace = false;
    }
    if (pendingBreaks > 0)
      appendBreaks(pendingBreaks);
    else if (pendingSpace && pendingTabs == 0 && !out.empty() && out.back() != '\n')
      out += ' ';
    if (out.empty() || out.back() == '\n') {
      const int level = std::min(nesting.quotes + std::max(nesting.lists - 1, 0), deepestIndent);
      if (level > 0)
        for (int k = 0; k <= level; ++k) out += indentUnit;
    }
    out.append(static_cast<std::size_t>(pendingTabs), '\t');
    out += pendingMarker;
    pendingMarker.clear();
    pendingMarkerIsNumber = false;
    pendingBreaks = 0;
    pendingSpace = false;
    pendingTabs = 0;
    leadingBlocksIgnored = false;
    lineOwed = false;
  }

  // At most one blank line anywhere.
  void appendBreaks(int breaks) {
    int trailing = 0;
    for (auto at = out.size(); at > 0 && trailing < 2 && out[at - 1] == '\n'; --at) ++trailing;
    for (; breaks > 0 && trailing < 2; --breaks, ++trailing) out += '\n';
  }

  // Images that end a paragraph after its words go to a line of their own.
  void endImageRun() {
    if (imageRunStart == std::string::npos) return;
    if (imageRunStart < out.size() && out[imageRunStart] == ' ' && imageRunStart > 0 && out[imageRunStart - 1] == '\n')
      out.erase(imageRunStart, 1); // a preformatted space that began the line: the line is the run's already
    else if (imageRunStart < out.size() && out[imageRunStart] == ' ')
      out[imageRunStart] = '\n';
    else if (imageRunStart > 0)
      out.insert(imageRunStart, 1, '\n');
    imageRunStart = std::string::npos;
  }

  std::string out;
  int pendingBreaks = 0;
  bool pendingSpace = false;
  int pendingTabs = 0;
  bool lineOwed = false; // a row began and has shown nothing yet
  std::string pendingMarker;
  bool pendingMarkerIsNumber = false;
  bool leadingBlocksIgnored = false;
  std::size_t imageRunStart = std::string::npos;
};

struct ListState {
  bool ordered = false;
  bool hidden = false; // no markers
  std::int64_t next = 1;
  bool started = false;
};

struct TableState {
  bool started = false;
  bool rowStarted = false;
};

bool isDisplayFormula(const xmlNode* node) { return attribute(node, "display") == "block"; }

// The text of a subtree with its white space left out (a formula's part).
std::string compactText(xmlNode* node) {
  std::string out;
  if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
    if (node->content) out = reinterpret_cast<const char*>(node->content);
  } else {
    epubmarkup::walk(
        node,
        [&](xmlNode* child) {
          if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            if (child->content) out += reinterpret_cast<const char*>(child->content);
            return false;
          }
          return child->type == XML_ELEMENT_NODE && !isOneOf(child, skippedTags);
        },
        [](xmlNode*) {});
  }
  std::string compact;
  for (std::size_t i = 0; i < out.size();) {
    if (const auto length = spaceLength(out, i); length > 0) {
      i += length;
      continue;
    }
    compact += out[i++];
  }
  return compact;
}

// Unicode's subscript and superscript forms, for the characters that have one.
constexpr std::array<std::pair<char, std::string_view>, 32> subscripts{{
    {'0', "₀"}, {'1', "₁"}, {'2', "₂"}, {'3', "₃"}, {'4', "₄"}, {'5', "₅"}, {'6', "₆"}, {'7', "₇"},
    {'8', "₈"}, {'9', "₉"}, {'+', "₊"}, {'-', "₋"}, {'=', "₌"}, {'(', "₍"}, {')', "₎"}, {'a', "ₐ"},
    {'e', "ₑ"}, {'o', "ₒ"}, {'x', "ₓ"}, {'h', "ₕ"}, {'k', "ₖ"}, {'l', "ₗ"}, {'m', "ₘ"}, {'n', "ₙ"},
    {'p', "ₚ"}, {'s', "ₛ"}, {'t', "ₜ"}, {'i', "ᵢ"}, {'j', "ⱼ"}, {'r', "ᵣ"}, {'u', "ᵤ"}, {'v', "ᵥ"},
}};
constexpr std::array<std::pair<char, std::string_view>, 40> superscripts{{
    {'0', "⁰"}, {'1', "¹"}, {'2', "²"}, {'3', "³"}, {'4', "⁴"}, {'5', "⁵"}, {'6', "⁶"}, {'7', "⁷"},
    {'8', "⁸"}, {'9', "⁹"}, {'+', "⁺"}, {'-', "⁻"}, {'=', "⁼"}, {'(', "⁽"}, {')', "⁾"}, {'n', "ⁿ"},
    {'i', "ⁱ"}, {'a', "ᵃ"}, {'b', "ᵇ"}, {'c', "ᶜ"}, {'d', "ᵈ"}, {'e', "ᵉ"}, {'f', "ᶠ"}, {'g', "ᵍ"},
    {'h', "ʰ"}, {'j', "ʲ"}, {'k', "ᵏ"}, {'l', "ˡ"}, {'m', "ᵐ"}, {'o', "ᵒ"}, {'p', "ᵖ"}, {'r', "ʳ"},
    {'s', "ˢ"}, {'t', "ᵗ"}, {'u', "ᵘ"}, {'v', "ᵛ"}, {'w', "ʷ"}, {'x', "ˣ"}, {'y', "ʸ"}, {'z', "ᶻ"},
}};

// A script in its raised or lowered forms when every character has one, else
// joined with its mark ("x_ij", "e^(iπ)"). The minus sign reads as a hyphen.
template <std::size_t N>
std::string script(std::string text, const std::array<std::pair<char, std::string_view>, N>& forms, char mark) {
  for (auto at = text.find("\u2212"); at != std::string::npos; at = text.find("\u2212")) text.replace(at, 3, "-");
  std::string shifted;
  for (const char c : text) {
    const auto form = std::find_if(forms.begin(), forms.end(), [c](const auto& pair) { return pair.first == c; });
    if (form == forms.end()) {
      shifted.clear();
      break;
    }
    shifted += form->second;
  }
  if (!shifted.empty()) return shifted;
  if (text.empty()) return text;
  return text::graphemeCount(text, 2) > 1 ? std::string(1, mark) + "(" + text + ")" : std::string(1, mark) + text;
}

// msub, msup and msubsup written compactly: "Rᵢ", "x²", "Aᵢ²".
std::optional<std::string> scriptedFormula(xmlNode* node) {
  const bool sub = isNamed(node, "msub");
  const bool sup = isNamed(node, "msup");
  const bool both = isNamed(node, "msubsup");
  if (!sub && !sup && !both) return std::nullopt;
  std::vector<xmlNode*> parts;
  for (xmlNode* child = node->children; child; child = child->next)
    if (child->type == XML_ELEMENT_NODE) parts.push_back(child);
  if (parts.size() != (both ? 3u : 2u)) return std::nullopt;
  std::string out = compactText(parts[0]);
  if (sub || both) out += script(compactText(parts[1]), subscripts, '_');
  if (sup) out += script(compactText(parts[1]), superscripts, '^');
  if (both) out += script(compactText(parts[2]), superscripts, '^');
  return out;
}

bool hasLineNumberClass(const xmlNode* node) {
  // Books write these names in any case ("lineNum", "LineNumber").
  const auto classes = foundation::asciiLowercased(attribute(node, "class"));
  if (classes.empty()) return false;
  for (const char* name : lineNumberClasses)
    if (classes.find(name) != std::string::npos) return true;
  return false;
}

// An element of a number alone that a style sheet places apart from the
// words (a verse's number, "१", a line number, "10"), glued to them in the
// markup. Footnote references stay joined to their word.
bool isNumberLabel(const xmlNode* node) {
  if (!node->children || node->children->next || node->children->type != XML_TEXT_NODE || !node->children->content)
    return false;
  if (attribute(node, "class").empty() && attribute(node, "style").empty()) return false;
  for (const xmlNode* up = node; up && up->type == XML_ELEMENT_NODE; up = up->parent)
    if (isNamed(up, "a") || isNamed(up, "sup") || isNamed(up, "sub")) return false;
  const auto number = text::trimWhitespace(reinterpret_cast<const char*>(node->children->content));
  std::size_t digits = 0;
  std::size_t at = 0;
  while (at < number.size()) {
    const char32_t c = text::nextCodePoint(number, at);
    if (!u_isdigit(static_cast<UChar32>(c))) return false;
    ++digits;
  }
  return digits > 0 && digits <= 6;
}

// A list or item whose style hides its markers (its items carry numbers of their own).
bool hidesMarkers(const xmlNode* node) {
  const auto style = attribute(node, "style");
  const auto at = style.find("list-style");
  return at != std::string::npos && style.find("none", at) != std::string::npos;
}

} // namespace

std::string epubCollapsedWhitespace(std::string_view text) {
  ChapterTextWriter writer;
  writer.text(text);
  return writer.finish();
}

std::string epubChapterText(xmlNode* root, std::vector<EPUBChapterImageReference>& references) {
  ChapterTextWriter writer;
  auto& nesting = writer.nesting;
  std::vector<ListState> lists;
  std::vector<TableState> tables;
  TableState looseTable; // rows and cells outside any table
  const auto currentTable = [&]() -> TableState& { return tables.empty() ? looseTable : tables.back(); };

  epubmarkup::walk(
      root,
      [&](xmlNode* node) {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
          if (node->content) writer.text(reinterpret_cast<const char*>(node->content));
          return false;
        }
        if (node->type != XML_ELEMENT_NODE || isOneOf(node, skippedTags)) return false;
        const bool descends = node->children != nullptr;
        if (isNamed(node, "img") || isNamed(node, "image")) {
          auto source = imageSource(node);
          if (source.empty()) return false; // no usable source: the image goes, alt text included
          references.push_back({std::move(source), altText(node)});
          writer.image();
          return false;
        }
        if (isNamed(node, "br") || isNamed(node, "hr")) {
          writer.lineBreak();
          return false;
        }
        // A switch's fallback is shown; its cases need what the reader lacks.
        if (isNamed(node, "case") && node->parent && isNamed(node->parent, "switch")) return false;
        if (nesting.formulas > 0) {
          if (auto scripted = scriptedFormula(node)) {
            writer.text(*scripted);
            return false;
          }
        }
        if (isNamed(node, "rt")) {
          if (!descends) return false;
          writer.joined("(");
          return true;
        }
        if (hasLineNumberClass(node) || isNumberLabel(node)) writer.space();
        // A positioned line of SVG text starts a line; one moved along its line stands apart.
        if (isNamed(node, "tspan")) {
          if (!attribute(node, "y").empty() || !attribute(node, "dy").empty())
            writer.lineBreak();
          else if (!attribute(node, "x").empty() || !attribute(node, "dx").empty())
            writer.space();
        }
        if (isNamed(node, "math")) {
          if (isDisplayFormula(node)) writer.block(1);
          if (descends) ++nesting.formulas;
        } else if (isNamed(node, "table")) {
          writer.block(2);
          if (descends) {
            tables.push_back({});
            ++nesting.tables;
          }
        } else if (isNamed(node, "tr")) {
          auto& table = currentTable();
          writer.line(!std::exchange(table.started, true));
          table.rowStarted = false;
        } else if (isNamed(node, "td") || isNamed(node, "th")) {
          writer.cell(!std::exchange(currentTable().rowStarted, true));
        } else if (isNamed(node, "ul") || isNamed(node, "ol")) {
          writer.block(lists.empty() ? 2 : 1);
          if (descends) {
            ListState list{.ordered = isNamed(node, "ol"), .hidden = hidesMarkers(node)};
            if (list.ordered)
              if (const auto start = listNumber(attribute(node, "start"))) list.next = *start;
            lists.push_back(list);
            ++nesting.lists;
          }
        } else if (isNamed(node, "li")) {
          std::string marker = bullets[0];
          bool numbered = false;
          if (!lists.empty()) {
            auto& list = lists.back();
            writer.line(!std::exchange(list.started, true));
            if (list.ordered) {
              if (const auto value = listNumber(attribute(node, "value"))) list.next = *value;
              marker = std::to_string(list.next) + ". ";
              numbered = true;
              list.next = std::min(list.next + 1, largestListNumber);
            } else {
              marker = bullets[(lists.size() - 1) % bullets.size()];
            }
            if (list.hidden || hidesMarkers(node)) marker.clear();
          } else {
            writer.line(true);
          }
          writer.item(std::move(marker), numbered);
          if (!descends) writer.endItem();
        } else if (isNamed(node, "blockquote")) {
          writer.block(2);
          if (descends) ++nesting.quotes;
        } else if (isNamed(node, "pre")) {
          writer.block(2);
          if (descends) ++nesting.preformatted;
        } else if (isOneOf(node, paragraphTags)) {
          writer.block(2);
        }
        return true;
      },
      [&](xmlNode* node) {
        if (hasLineNumberClass(node) || isNumberLabel(node)) writer.space();
        if (isNamed(node, "rt")) {
          writer.joined(")");
        } else if (isNamed(node, "math")) {
          --nesting.formulas;
          if (isDisplayFormula(node)) writer.block(1);
        } else if (isNamed(node, "table")) {
          tables.pop_back();
          --nesting.tables;
          writer.block(2);
        } else if (isNamed(node, "tr")) {
          writer.block(1);
        } else if (isNamed(node, "ul") || isNamed(node, "ol")) {
          lists.pop_back();
          --nesting.lists;
          writer.block(lists.empty() ? 2 : 1);
        } else if (isNamed(node, "li")) {
          writer.endItem();
          writer.block(1);
        } else if (isNamed(node, "blockquote")) {
          --nesting.quotes;
          writer.block(2);
        } else if (isNamed(node, "pre")) {
          --nesting.preformatted;
          writer.block(2);
        } else if (isOneOf(node, paragraphTags)) {
          writer.block(2);
        }
      });
  return writer.finish();
}

} // namespace reader
