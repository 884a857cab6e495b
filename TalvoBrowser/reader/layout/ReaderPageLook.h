#pragma once
// The one description of how a page's text looks: font, colour, letter and
// line spacing, the two-em paragraph indents and the inline pictures. It makes
// the Pango layouts pagination measures with and sets up the GtkTextView that
// shows a page, so both lay out the same lines.
//
// Pango lays out one paragraph per layout, as GtkTextView does; pixel values
// are whole GTK logical pixels on both sides. The last line of what a view
// shows carries no spacing below it: pagination counts a line as fitting when
// its own bottom is inside the page.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reader/formats/ReaderDocument.h"
#include "reader/layout/ReaderGeometryTypes.h"
#include "reader/layout/ReaderPageSlice.h"
#include "reader/layout/ReaderTextStyle.h"
#include "runtime/GLibOwnership.h"

typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;
typedef struct _PangoFontDescription PangoFontDescription;
typedef struct _GtkTextView GtkTextView;
typedef struct _GdkTexture GdkTexture;

namespace reader {

class ReaderPageLook {
public:
  // Byte offsets into text(): contents run to contentEnd, the paragraph with
  // its break to end.
  struct Paragraph {
    std::size_t start = 0;
    std::size_t contentEnd = 0;
    std::size_t end = 0;
    bool indented = false;
    bool centred = false; // pictures alone on their line
    // A table's row: cells between tabs. Its tab stops line the cells up in
    // columns when the table fits the page; empty when it does not.
    bool tableRow = false;
    std::vector<int> tabStops = {};
  };
  struct Picture {
    std::size_t byteOffset = 0; // of its U+FFFC
    int width = 0;
    int height = 0;
    std::shared_ptr<GdkTexture> texture;
  };

  ReaderPageLook(std::string text, const ReaderTextStyle& style, bool startsAtParagraphBoundary, bool firstLineIsTitle);
  ~ReaderPageLook();
  ReaderPageLook(ReaderPageLook&&) noexcept;
  ReaderPageLook& operator=(ReaderPageLook&&) noexcept;

  // Puts each decodable image on its placeholder, scaled into the maximum
  // size (a default box when none). Images that do not decode leave their
  // placeholder a plain character.
  void attachImages(const std::vector<ReaderInlineImage>& images, std::optional<ReaderSize> maximumSize);

  // Lays tables out for a page this wide: the cells of a column start at
  // one tab stop when every row fits on one line, and their words are not
  // broken where they fit the page. Rows of a table too wide stay rows.
  void arrangeTables(double pageWidth);

  // The table rows met in bytes [from, to), offsets from `from`; and the same
  // handed to a page's look in place of its own (none: it keeps its own).
  std::vector<ReaderTableRow> tableRows(std::size_t from, std::size_t to) const;
  void useTableRows(const std::vector<ReaderTableRow>& rows);

  const std::string& text() const { return content; }
  const ReaderTextStyle& style() const { return textStyle; }
  const std::vector<Paragraph>& paragraphs() const { return paragraphList; }
  const std::vector<Picture>& pictures() const { return pictureList; }
  int indentPixels() const;
  int lineSpacingPixels() const;
  // The height of one line of the font (ascent and descent).
  double fontLineHeight() const;

  // A layout of paragraph `index` from byte `from` (inside it) to its content
  // end; the first-line indent applies only from the paragraph's start.
  runtime::GObjectRef<PangoLayout> paragraphLayout(std::size_t index, std::size_t from, int widthPixels) const;

  // Where the shown text of [0, end) stops: trailing blanks and breaks are
  // not shown, so folded blank lines never make a page taller.
  std::size_t shownEnd(std::size_t end) const;
  // Shows [0, shownEnd(end)) in the view: text, tags and pictures, zero
  // margins, word-or-character wrapping, not editable.
  void showIn(GtkTextView* view, std::size_t end) const;
  void showIn(GtkTextView* view) const { showIn(view, content.size()); }

  // The Pango context a GtkTextView would lay out with (main thread, GTK up).
  static runtime::GObjectRef<PangoContext> textViewContext();

private:
  // The width of a run of text on one line, in pixels.
  int naturalWidth(std::string_view text) const;
  // A row of a table too wide for columns: its tabs show as a dash between cells.
  bool rowOfText(const Paragraph& paragraph) const {
    return paragraph.tableRow && paragraph.tabStops.empty() && columnWidth > 0;
  }
  // The dash between such cells, drawn in the text's colour, as tall as the font's ascent.
  std::shared_ptr<GdkTexture> cellSeparator() const;
  // The byte ranges of a table row's words that must not break.
  std::vector<std::pair<std::size_t, std::size_t>> unbrokenWords(const Paragraph& paragraph) const;

  std::string content;
  ReaderTextStyle textStyle;
  std::vector<Paragraph> paragraphList;
  std::vector<Picture> pictureList;
  runtime::GObjectRef<PangoContext> context;
  PangoFontDescription* font = nullptr;
  int columnWidth = 0; // set by arrangeTables
  int separatorWidth = 0;
  int separatorHeight = 0;
};

} // namespace reader
