/*
 * Builds the sheet's widget tree once and from then on rewrites its texts, names and visibility
 * from a stored snapshot of values. The constructor runs build and then apply; update stores a
 * changed snapshot and applies it, and a language change applies the stored one again. Input
 * travels the other way, through the start and dismiss callbacks, except for copying, which is
 * handled here. The view also does its own layout: it requests no size, covers what it is given
 * with the backdrop and centres the panel on top.
 */
#include "reader/transfer/ReaderWifiTransferView.h"

#include <algorithm>

#include "app/style/Accessibility.h"
#include "app/style/EscapeInside.h"
#include "language/AppLanguage.h"
#include "language/ByteCountText.h"
#include "palvik/Tooltip.h"
#include "reader/transfer/ReaderWifiTransferStyle.h"

namespace {

constexpr int panelInset = 36;
constexpr int panelMaximumWidth = 560;
constexpr int panelMaximumHeight = 520;
constexpr int columnPadding = 22;
constexpr int headingTopPadding = 4;
constexpr int closeFrame = 50;
// Matches the ring in the style sheet: a 56 pixel minimum plus a 4 pixel border on both sides, 56
// + 2 * 4 = 64. The close and copy button sizes are likewise repeated in the CSS, so change them
// together.
constexpr int markFrame = 64;
constexpr int copyWidth = 128;
constexpr int copyHeight = 48;

// Puts the target's prefix before the suffix, so the books sheet and the downloads sheet can be
// told apart by widget name.
std::string named(ReaderWifiImportTarget target, std::string_view suffix) {
  return std::string(readerWifiIdentifierPrefix(target)) + std::string(suffix);
}

} // namespace

// Filled by position, so the order must follow the field order in the header. statusText and
// refusalText are both strings, and swapping them would still compile.
ReaderWifiTransferValues ReaderWifiTransferValues::of(const ReaderWifiImportService& service) {
  return {service.target(),        service.isReady(), service.statusText(),
          service.importedCount(), service.arrival(), service.refusalText()};
}

// An area of 1000 by 600 leaves 964 by 564 after the inset and is capped to 560 by 520; 400 by 300
// gives 364 by 264. An area smaller than the inset gives 0 instead of a negative size.
ReaderWifiTransferPanelSize ReaderWifiTransferPanelSize::forArea(int width, int height) {
  return {std::clamp(width - panelInset, 0, panelMaximumWidth), std::clamp(height - panelInset, 0, panelMaximumHeight)};
}

ReaderWifiTransferView::ReaderWifiTransferView(ReaderWifiTransferValues values, std::function<void()> start_,
                                               std::function<void()> dismiss_)
    : values_(std::move(values)), start(std::move(start_)), dismiss(std::move(dismiss_)) {
  installReaderWifiTransferStyle();
  set_hexpand(true);
  set_vexpand(true);
  build();
  apply();
  // Texts are looked up inside apply, so running it again is enough to switch language; no widget
  // is rebuilt.
  languageChanged = AppLanguage::signalChanged().connect([this] { apply(); });
  // Each appearance starts the transfer; one that already runs stays as it is.
  signal_map().connect([this] {
    if (start) start();
    // Focus is taken in a later idle turn, not while the widget is still being mapped. track_obj
    // ties the callback to this view, so nothing runs on it if the sheet is destroyed first.
    Glib::signal_idle().connect_once(sigc::track_obj([this] { close.grab_focus(); }, *this));
  });
}

// The two direct children were attached with set_parent, so GTK needs them unparented by hand
// before their parent goes away. The language connection is dropped first so that apply cannot run
// during the teardown.
ReaderWifiTransferView::~ReaderWifiTransferView() {
  languageChanged.reset();
  panel.unparent();
  backdrop.unparent();
}

// Sets up what does not depend on the values: the tree, the style classes and the input handlers.
// It must run once, before the first apply, because adding a widget to a second parent is an error
// in GTK.
void ReaderWifiTransferView::build() {
  backdrop.add_css_class("talvo-wifi-backdrop");
  backdrop.set_parent(*this);
  setAccessibleHidden(backdrop, true);
  auto backdropClicks = Gtk::GestureClick::create();
  backdropClicks->signal_released().connect([this](int, double, double) {
    if (dismiss) dismiss();
  });
  // The gesture sits on the backdrop and not on the whole view. The panel is a sibling, not a
  // child, so a click inside it does not dismiss the sheet.
  backdrop.add_controller(backdropClicks);

  panel.add_css_class("talvo-wifi-panel");
  // Clips the content to the panel's rounded corners.
  panel.set_overflow(Gtk::Overflow::HIDDEN);
  setAccessibleModal(panel, true);
  // Parented after the backdrop, because GTK draws later siblings on top and offers them the
  // pointer first.
  panel.set_parent(*this);
  // With no sideways scrolling, labels have to wrap to the panel's width, and content that is too
  // tall scrolls vertically.
  scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  // The scrollbar gets a strip of its own instead of floating over the text and buttons.
  scroller.set_overlay_scrolling(false);
  scroller.set_vexpand(true);
  panel.append(scroller);
  column.set_margin(columnPadding);
  scroller.set_child(column);

  heading.set_margin_top(headingTopPadding);
  heading.set_hexpand(true);
  transferIcon.add_css_class("talvo-wifi-icon");
  transferIcon.set_valign(Gtk::Align::CENTER);
  // The icon is decoration; the title beside it already says the same in words.
  setAccessibleHidden(transferIcon, true);
  heading.append(transferIcon);
  titles.set_hexpand(true);
  titles.set_valign(Gtk::Align::CENTER);
  title.add_css_class("talvo-wifi-title");
  title.set_xalign(0);
  title.set_wrap(true);
  instructions.add_css_class("talvo-wifi-instructions");
  instructions.set_xalign(0);
  instructions.set_wrap(true);
  titles.append(title);
  titles.append(instructions);
  heading.append(titles);
  header.append(heading);
  close.add_css_class("talvo-wifi-close");
  close.set_size_request(closeFrame, closeFrame);
  close.set_valign(Gtk::Align::START);
  close.set_child(closeIcon);
  close.signal_clicked().connect([this] {
    if (dismiss) dismiss();
  });
  header.append(close);
  column.append(header);

  divider.add_css_class("talvo-wifi-divider");
  column.append(divider);

  enterAddress.add_css_class("talvo-wifi-headline");
  enterAddress.set_wrap(true);
  enterAddress.set_justify(Gtk::Justification::CENTER);
  body.append(enterAddress);
  completeMark.add_css_class("talvo-wifi-mark");
  completeMark.set_size_request(markFrame, markFrame);
  completeMark.set_valign(Gtk::Align::CENTER);
  completeMark.set_halign(Gtk::Align::START);
  // An explicit false also stops a child's expand flag from spreading up to the mark, which would
  // take width from the texts beside it.
  completeMark.set_hexpand(false);
  // Centred in the ring without asking the rows above for room.
  doneIcon.set_halign(Gtk::Align::CENTER);
  doneIcon.set_valign(Gtk::Align::CENTER);
  completeMark.set_center_widget(doneIcon);
  setAccessibleHidden(completeMark, true);
  completeRow.append(completeMark);
  completeTitle.add_css_class("talvo-wifi-headline");
  completeTitle.set_xalign(0);
  completeTitle.set_wrap(true);
  countLabel.add_css_class("talvo-wifi-count");
  countLabel.set_xalign(0);
  completeTexts.set_valign(Gtk::Align::CENTER);
  completeTexts.set_hexpand(true);
  completeTexts.append(completeTitle);
  completeTexts.append(countLabel);
  completeRow.append(completeTexts);
  body.append(completeRow);

  arrivalTitle.add_css_class("talvo-wifi-count");
  arrivalTitle.set_xalign(0);
  // Cutting in the middle keeps both the start of a long file name and its extension readable.
  arrivalTitle.set_ellipsize(Pango::EllipsizeMode::MIDDLE);
  arrivalRow.append(arrivalTitle);
  arrivalRow.append(arrivalProgress);
  arrivalBytes.add_css_class("talvo-wifi-count");
  arrivalBytes.set_xalign(0);
  arrivalRow.append(arrivalBytes);
  body.append(arrivalRow);
  refusal.add_css_class("talvo-wifi-refusal");
  refusal.set_wrap(true);
  refusal.set_xalign(0);
  body.append(refusal);

  address.add_css_class("talvo-wifi-address");
  address.set_selectable(true);
  address.set_hexpand(true);
  address.set_justify(Gtk::Justification::CENTER);
  addressBlock.append(address);
  copy.add_css_class("talvo-wifi-copy");
  copy.set_size_request(copyWidth, copyHeight);
  copy.set_halign(Gtk::Align::CENTER);
  copy.signal_clicked().connect([this] { copyAddress(); });
  addressBlock.append(copy);
  body.append(addressBlock);
  column.append(body);

  // Escape closes the sheet before anything under it hears it.
  closeOnEscapeInside(*this, [this] {
    if (dismiss) dismiss();
  });
}

// An equal snapshot is ignored, so a caller may pass the current values as often as it likes
// without causing widget work.
void ReaderWifiTransferView::update(const ReaderWifiTransferValues& values) {
  if (values == values_) return;
  values_ = values;
  apply();
}

// Brings the widgets in line with values_ and the current language. Both outcomes of a condition
// are written out, shown or hidden, class added or removed, so the result does not depend on what
// was displayed before. Anything new that varies with the values belongs here and not in build.
void ReaderWifiTransferView::apply() {
  const auto target = values_.target;
  const bool books = target == ReaderWifiImportTarget::books;
  set_name(named(target, ".wifiTransferSheet"));
  panel.set_name(named(target, ".wifiTransferSheet.panel"));
  backdrop.set_name(named(target, ".wifiTransferSheet.backdrop"));
  address.set_name(named(target, ".wifiAddress"));
  copy.set_name(named(target, ".wifiCopy"));
  close.set_name(named(target, ".wifiClose"));
  arrivalRow.set_name(named(target, ".wifiArrival"));
  arrivalTitle.set_name(named(target, ".wifiArrival.title"));
  arrivalBytes.set_name(named(target, ".wifiArrival.bytes"));
  refusal.set_name(named(target, ".wifiRefusal"));
  completeRow.set_name(named(target, ".wifiComplete"));

  // Readiness is tested first: a ready transfer has one title for both targets, and before that
  // the books and downloads sheets have their own.
  title.set_text(AppLanguage::localized(values_.isReady ? "reader.wifiEnabled"
                                        : books         ? "reader.wifiTransfer"
                                                        : "download.wifiTransfer"));
  instructions.set_text(AppLanguage::localized(books ? "reader.wifiInstructions" : "download.wifiInstructions"));
  const std::string closeText = AppLanguage::localized("common.close");
  palvik::setTooltip(close, closeText);
  setAccessibleLabel(close, closeText);

  // A refused upload is the last word: no "complete" above it until a file arrives whole again.
  const bool received = values_.importedCount >= 1 && values_.refusalText.empty();
  // The headline and the complete row exclude each other. Two imported files and no refusal show
  // the row; the same two files with a refusal text bring the headline back.
  enterAddress.set_visible(!received);
  enterAddress.set_text(AppLanguage::localized("reader.wifiEnterAddress"));
  completeRow.set_visible(received);
  completeTitle.set_text(AppLanguage::localized("reader.wifiUploadComplete"));
  countLabel.set_text(AppLanguage::localized(books ? "reader.wifiUploadedCount" : "download.wifiUploadedCount",
                                             countText(values_.importedCount, AppLanguage::currentTag())));

  const auto& arrival = values_.arrival;
  arrivalRow.set_visible(arrival.has_value());
  if (arrival) {
    const auto tag = AppLanguage::currentTag();
    arrivalTitle.set_text(arrival->fileName.empty()
                              ? AppLanguage::localized("reader.wifiReceivingFile")
                              : AppLanguage::localized("reader.wifiReceiving", arrival->fileName));
    // A total of 0 counts as 1 to avoid dividing by zero, and the clamp holds the bar at full if
    // more arrives than announced. 512 of 2048 bytes gives 0.25. The text below still shows the
    // unchanged total.
    const double total = static_cast<double>(std::max<std::uint64_t>(arrival->totalBytes, 1));
    arrivalProgress.set_fraction(std::clamp(static_cast<double>(arrival->receivedBytes) / total, 0.0, 1.0));
    arrivalBytes.set_text(AppLanguage::localized("reader.wifiReceivedOf", byteCountText(arrival->receivedBytes, tag),
                                                 byteCountText(arrival->totalBytes, tag)));
  }
  refusal.set_visible(!values_.refusalText.empty());
  refusal.set_text(values_.refusalText);

  address.set_text(values_.statusText);
  // Ready: the address on one line; a message wraps.
  address.set_wrap(!values_.isReady);
  // A long address is shortened on screen only; copyAddress takes the full text from values_ and
  // not from the label.
  address.set_ellipsize(values_.isReady ? Pango::EllipsizeMode::MIDDLE : Pango::EllipsizeMode::NONE);
  if (values_.isReady)
    address.add_css_class("ready");
  else
    address.remove_css_class("ready");
  copy.set_label(AppLanguage::localized("common.copy"));
  palvik::setTooltip(copy, AppLanguage::localized("common.copy"));
  copy.set_sensitive(values_.isReady);
}

// The copy button is insensitive until the transfer is ready, but this method is public, so it
// checks for itself. Otherwise a status message could end up on the clipboard as if it were the
// address.
void ReaderWifiTransferView::copyAddress() {
  if (!values_.isReady) return;
  get_clipboard()->set_text(values_.statusText);
}

// Neither dimension of the view depends on the other; the panel's width and height are settled in
// size_allocate_vfunc.
Gtk::SizeRequestMode ReaderWifiTransferView::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

// Asking for zero keeps the sheet from enlarging the window it covers. A baseline of -1 means
// there is none.
void ReaderWifiTransferView::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimum_baseline,
                                           int& natural_baseline) const {
  minimum = natural = 0;
  minimum_baseline = natural_baseline = -1;
}

void ReaderWifiTransferView::size_allocate_vfunc(int width, int height, int baseline) {
  int unused = 0;
  // The result is not used, but GTK expects a widget to be measured before it is allocated.
  backdrop.measure(Gtk::Orientation::HORIZONTAL, -1, unused, unused, unused, unused);
  backdrop.size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
  const auto size = ReaderWifiTransferPanelSize::forArea(width, height);
  // GTK gives no child less than its minimum; below that the panel scrolls inside it.
  int minimumWidth = 0, minimumHeight = 0, natural = 0, ignored = 0;
  panel.measure(Gtk::Orientation::HORIZONTAL, -1, minimumWidth, natural, ignored, ignored);
  const int panelWidth = std::max(size.width, minimumWidth);
  // Height is measured for the width just chosen, since wrapped labels grow taller as the panel
  // gets narrower.
  panel.measure(Gtk::Orientation::VERTICAL, panelWidth, minimumHeight, natural, ignored, ignored);
  const int panelHeight = std::max(size.height, minimumHeight);
  // In an area of 1000 by 600 a panel of 560 by 520 lands at 220, 40. If the minimum is larger
  // than the area the offset turns negative and the panel overhangs equally on both sides: 300
  // wide with a minimum of 340 starts at -20.
  panel.size_allocate(Gtk::Allocation((width - panelWidth) / 2, (height - panelHeight) / 2, panelWidth, panelHeight),
                      -1);
}
