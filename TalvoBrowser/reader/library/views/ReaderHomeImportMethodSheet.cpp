/*
 * Shows a card of pill-shaped choices over a dimmed backdrop and passes each choice to a callback
 * supplied at construction. The constructor settles the variant from whether a new-download
 * callback is set, builds the rows, scroller, card and panel layer in that order, and only then
 * fills in texts and colours. Rows are remembered by index, so a button and its title share the
 * same position in two vectors. Language and colour-scheme signals later run the same two apply
 * methods again, which is why these can be repeated at any time.
 */
#include "reader/library/views/ReaderHomeImportMethodSheet.h"

#include <algorithm>

#include "app/icons/TalvoIcon.h"
#include "app/style/Accessibility.h"
#include "app/style/KeyShortcuts.h"
#include "language/AppLanguage.h"
#include "palvik/ColorSchemeMonitor.h"
#include "palvik/PalvikStyle.h"
#include "palvik/Tooltip.h"

namespace {

constexpr int cardPadding = 16;
constexpr int rowIconSize = 24;
constexpr int rowSpacing = 14;
constexpr int rowInset = 18;
// The style sheet below repeats this height as the row's min-height, so change both together.
constexpr int rowMinimumHeight = 58;
constexpr int headerHeight = 32;
constexpr double lightBackdropOpacity = 0.26;
constexpr double darkBackdropOpacity = 0.46;

// Card, shadow, row and text colours of each scheme. The card is opaque: the
// page under it would show through its texts.
constexpr const char* sheetStyle =
    ".talvo-import-card { border-radius: 16px; padding: 16px; }\n"
    ".talvo-import-card.light { background-color: rgb(255,255,255); "
    "box-shadow: 0 18px 24px rgba(21,30,45,0.22); }\n"
    ".talvo-import-card.dark { background-color: rgb(32,32,34); box-shadow: 0 18px 24px rgba(0,0,0,0.36); }\n"
    "button.talvo-import-row { border: none; box-shadow: none; border-radius: 999px; padding: 0 18px; "
    "min-height: 58px; }\n"
    ".light button.talvo-import-row { background-color: rgba(210,210,210,0.74); color: rgb(13,17,23); }\n"
    ".dark button.talvo-import-row { background-color: rgba(72,72,78,0.82); color: rgb(246,241,234); }\n"
    ".talvo-import-row-title { font-size: 18px; font-weight: bold; }\n"
    ".light button.talvo-import-cancel { color: rgb(13,17,23); }\n"
    ".dark button.talvo-import-cancel { color: rgb(246,241,234); }\n";

// Both schemes dim with black and differ only in opacity: 0.46 for dark, 0.26 otherwise.
palvik::Rgba backdropFor(palvik::ColorScheme scheme) {
  return palvik::Rgba{0, 0, 0, scheme == palvik::ColorScheme::dark ? darkBackdropOpacity : lightBackdropOpacity};
}

} // namespace

// An available width of 400 gives 352, 428 or more gives 380, and 30 gives 0 because the negative
// rest is clamped.
int importSheetCardWidth(int availableWidth) {
  return std::clamp(availableWidth - ReaderHomeImportMethodSheet::cardOuterMargin, 0,
                    ReaderHomeImportMethodSheet::cardMaximumWidth);
}

// The order of the steps matters: the variant is read from the actions member, already filled by
// the initialiser, and the texts and scheme are applied last because they need the finished rows
// and the panel layer.
ReaderHomeImportMethodSheet::ReaderHomeImportMethodSheet(ReaderHomeImportMethodActions sheetActions)
    : Glib::ObjectBase("ReaderHomeImportMethodSheet"), actions(std::move(sheetActions)) {
  palvik::installStyle(Gdk::Display::get_default());
  palvik::installDisplayStyle("readerImportSheet", Gdk::Display::get_default(), sheetStyle);
  const bool downloads = isDownloadsVariant();
  set_name(downloads ? "downloads.add.layer" : "reader.homeImport.layer");
  set_hexpand(true);
  set_vexpand(true);

  cancel.set_name(downloads ? "downloads.add.cancel" : "reader.homeImport.cancel");
  cancel.add_css_class("flat");
  cancel.add_css_class("talvo-import-cancel");
  cancel.set_size_request(-1, headerHeight);
  // Unlike the row actions, dismiss is called without a test for emptiness here, in the backdrop
  // tap and on Escape, so the host has to supply it.
  cancel.signal_clicked().connect([this] { actions.dismiss(); });
  // This empty box takes all the spare width and so pushes the cancel button to the end of the
  // header.
  auto* space = Gtk::make_managed<Gtk::Box>();
  space->set_hexpand(true);
  header.append(*space);
  header.append(cancel);
  header.set_valign(Gtk::Align::CENTER);

  // The order of these calls is the order on screen and also the index order that applyTexts
  // relies on.
  if (downloads)
    addRow({"collection.newDownloadTitle", "downloads.add.newTask", actions.newDownload}, TalvoIconAsset::download);
  addRow({"reader.localImport", downloads ? "downloads.add.local" : "reader.homeImport.local", actions.localImport},
         TalvoIconAsset::readerLocalImport);
  addRow({downloads ? "download.wifiTransfer" : "reader.wifiTransfer",
          downloads ? "downloads.add.wifi" : "reader.homeImport.wifi", actions.wifiTransfer},
         TalvoIconAsset::readerWifiTransfer);

  list.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  list.set_overlay_scrolling(false);
  // The list is as tall as its rows until it reaches the maximum, then scrolls. At minimum row
  // height two rows and one gap need 58 + 14 + 58 = 130 of 150, and three rows need 202 of 224, so
  // scrolling starts only when rows grow taller.
  list.set_propagate_natural_height(true);
  list.set_max_content_height(listMaximumHeight());
  list.set_child(rowsBox);
  card.set_name(downloads ? "downloads.add.sheet" : "reader.homeImport.sheet");
  card.add_css_class("talvo-import-card");
  card.append(header);
  card.append(list);
  setAccessibleModal(card, true);

  panelLayer = std::make_unique<PanelLayer>(
      card,
      [this](int width, int height) {
        int naturalHeight = 0, minimum = 0, baseline = 0, naturalBaseline = 0;
        const int cardWidth = importSheetCardWidth(width);
        // The height is measured for the final card width, since the height a widget needs can
        // depend on its width.
        card.measure(Gtk::Orientation::VERTICAL, cardWidth, minimum, naturalHeight, baseline, naturalBaseline);
        // The inner max keeps the upper bound from falling below 0, which std::clamp does not
        // allow. A natural height of 300 stays 300 in a height of 600 but becomes 152 in a height
        // of 200.
        return PanelSize{cardWidth, std::clamp(naturalHeight, 0, std::max(0, height - cardOuterMargin))};
      },
      backdropFor(palvik::ColorSchemeMonitor::shared().current()));
  backdropTap = Gtk::GestureClick::create();
  // The gesture sits on the whole layer, so a release over the card can reach it too; the position
  // test keeps such a release from closing the sheet.
  backdropTap->signal_released().connect([this](int, double x, double y) {
    if (!panelLayer->isOnPanel(x, y)) actions.dismiss();
  });
  panelLayer->add_controller(backdropTap);
  append(*panelLayer);
  dismissOnEscape(*this, [this] { actions.dismiss(); });

  applyTexts();
  applyScheme();
  // Both handlers hold a bare this. Their connections are the last members declared, so they are
  // destroyed before the widgets the handlers touch.
  languageChanged = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  schemeChanged =
      palvik::ColorSchemeMonitor::shared().signalChanged().connect([this](palvik::ColorScheme) { applyScheme(); });
}

// Defined here because the header only forward-declares TalvoIcon, and destroying the vector of
// unique_ptr needs the complete type.
ReaderHomeImportMethodSheet::~ReaderHomeImportMethodSheet() = default;

int ReaderHomeImportMethodSheet::listMaximumHeight() const {
  return isDownloadsVariant() ? downloadsListMaximumHeight : bookshelfListMaximumHeight;
}

// The button, box and label are managed and belong to their parents, while the icon is owned by
// the icons vector. The title key is kept as a bare pointer, so it has to outlive the sheet, as
// the string literals passed by the constructor do.
void ReaderHomeImportMethodSheet::addRow(const Row& row, TalvoIconAsset icon) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_name(row.name);
  button->add_css_class("talvo-import-row");
  button->set_hexpand(true);
  button->set_size_request(-1, rowMinimumHeight);
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, rowSpacing);
  content->set_valign(Gtk::Align::CENTER);
  auto& image = *icons.emplace_back(std::make_unique<TalvoIcon>(icon, rowIconSize));
  image.set_valign(Gtk::Align::CENTER);
  content->append(image);
  auto* title = Gtk::make_managed<Gtk::Label>();
  title->add_css_class("talvo-import-row-title");
  title->set_xalign(0);
  title->set_single_line_mode(true);
  title->set_ellipsize(Pango::EllipsizeMode::END);
  title->set_hexpand(true);
  content->append(*title);
  button->set_child(*content);
  // The action is copied into the handler because the Row is a temporary that is gone after the
  // call. An empty action makes the click do nothing.
  button->signal_clicked().connect([action = row.action] {
    if (action) action();
  });
  rowsBox.append(*button);
  rowButtons.push_back(button);
  rowTitles.emplace_back(title, row.titleKey);
}

void ReaderHomeImportMethodSheet::applyTexts() {
  const auto cancelText = AppLanguage::localized("common.cancel");
  cancel.set_label(cancelText);
  palvik::setTooltip(cancel, cancelText);
  // One index serves both vectors because addRow appends to each exactly once per row.
  for (std::size_t i = 0; i < rowTitles.size(); ++i) {
    const auto text = AppLanguage::localized(rowTitles[i].second);
    rowTitles[i].first->set_text(text);
    setAccessibleLabel(*rowButtons[i], text);
  }
}

void ReaderHomeImportMethodSheet::applyScheme() {
  const auto scheme = palvik::ColorSchemeMonitor::shared().current();
  const bool dark = scheme == palvik::ColorScheme::dark;
  card.remove_css_class(dark ? "light" : "dark");
  card.add_css_class(dark ? "dark" : "light");
  panelLayer->setBackdrop(backdropFor(scheme));
}
