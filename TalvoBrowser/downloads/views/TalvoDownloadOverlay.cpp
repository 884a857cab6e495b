/*
 * Builds both cards of a download's modal overlay once and keeps them parented for the widget's
 * life; the card named in the presentation is the one made visible, laid out and drawn. Record and
 * file values go in through applyValues, translated words through applyTexts, so an update and a
 * language change can run apart. Layout centres the visible card and stores the area that
 * backdropReleased tests a click against. Clicks go to the owner and change nothing here; the
 * owner answers with update or ends the presentation.
 */
#include "downloads/views/TalvoDownloadOverlay.h"

#include <algorithm>

#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"
#include "palvik/PalvikStyle.h"

namespace {

constexpr int rowIconSide = 28;
constexpr int rowSideInset = 30;
constexpr int rowMinimumHeight = 70;
constexpr int dividerInset = 26;
constexpr int fileNameTop = 10;
constexpr int buttonRowTop = 24;
constexpr int buttonHeight = 50;
constexpr float backdropOpacity = 0.56f;

// Fixed px sizes: the overlay's fonts do not follow the text-size setting.
const char* css = R"css(
.talvo-overlay-card { background-color: @talvo_panel; border-radius: 28px; box-shadow: 0 0 24px rgba(0, 0, 0, 0.24); }
.talvo-overlay-actions { padding: 14px 0; }
.talvo-overlay-confirm { padding: 28px 22px 22px 22px; }
button.talvo-overlay-row { background: none; border: none; box-shadow: none; border-radius: 0; padding: 0;
  min-height: 70px; }
button.talvo-overlay-row:hover { background-color: alpha(@talvo_control, 0.5); }
.talvo-overlay-row-title { font-size: 22px; }
.talvo-overlay-inert { opacity: 0.46; min-height: 70px; }
.talvo-overlay-rule { background-color: @talvo_control; min-height: 1px; }
.talvo-overlay-title { font-size: 19px; font-weight: bold; color: @talvo_text; }
.talvo-overlay-file { font-size: 14px; color: @talvo_mutedText; }
button.talvo-overlay-capsule { background: @talvo_control; background-image: none; border: none; box-shadow: none;
  border-radius: 999px; min-height: 50px; font-size: 17px; font-weight: bold; }
)css";

} // namespace

TalvoDownloadOverlay::TalvoDownloadOverlay(DownloadOverlay presentation, std::optional<foundation::URL> file,
                                           TalvoDownloadOverlayOwner& overlayOwner)
    : Glib::ObjectBase("TalvoDownloadOverlay"), shown(std::move(presentation)), localFile(std::move(file)),
      owner(overlayOwner) {
  palvik::installStyle();
  palvik::installDisplayStyle("download-overlay", Gdk::Display::get_default(), css);
  set_name("downloads.overlay");
  set_hexpand(true);
  set_vexpand(true);
  setAccessibleModal(*this, true);
  build();
  applyValues();
  applyTexts();
  languageChanged = AppLanguage::signalChanged().connect([this] { applyTexts(); });
}

TalvoDownloadOverlay::~TalvoDownloadOverlay() {
  // Dropped first, so that no language change calls applyTexts while the widget is being taken
  // apart.
  languageChanged.reset();
  // Both cards are members attached with set_parent rather than by a container, and GTK expects
  // such children to be unparented before their parent is finalized.
  actionsBox.unparent();
  confirmBox.unparent();
}

// Fills layout with an icon and a one-line label and styles row around it. The caller puts layout
// into row as a button's child; the inert share row passes the same box as both, so the side
// margins and the minimum height then land on one widget.
void TalvoDownloadOverlay::buildRow(Gtk::Widget& row, Gtk::Box& layout, TalvoIconAsset asset, Gtk::Label& label,
                                    const char* colourClass) {
  auto* icon = Gtk::make_managed<TalvoIcon>(asset, rowIconSide);
  icon->set_valign(Gtk::Align::CENTER);
  setAccessibleHidden(*icon, true);
  label.add_css_class("talvo-overlay-row-title");
  label.set_single_line_mode(true);
  label.set_ellipsize(Pango::EllipsizeMode::END);
  label.set_xalign(0);
  label.set_hexpand(true);
  layout.append(*icon);
  layout.append(label);
  layout.set_margin_start(rowSideInset);
  layout.set_margin_end(rowSideInset);
  row.add_css_class(colourClass);
  row.set_size_request(-1, rowMinimumHeight);
}

void TalvoDownloadOverlay::build() {
  actionsBox.add_css_class("talvo-overlay-card");
  actionsBox.add_css_class("talvo-overlay-actions");
  actionsBox.set_name("downloads.overlay.actions");

  buildRow(openButton, openLayout, TalvoIconAsset::nextDown, openLabel, "talvo-fg-text");
  openButton.add_css_class("talvo-overlay-row");
  openButton.set_name("downloads.action.tq_ic_next_down");
  openButton.set_child(openLayout);
  openButton.signal_clicked().connect([this] { owner.openDownload(); });
  actionsBox.append(openButton);

  buildRow(shareButton, shareLayout, TalvoIconAsset::share, shareLabel, "talvo-fg-text");
  shareButton.add_css_class("talvo-overlay-row");
  shareButton.set_name("downloads.action.tq_ic_share");
  shareButton.set_child(shareLayout);
  shareButton.signal_clicked().connect([this] {
    // applyValues hides this button while there is no file; the check keeps a click that still
    // arrives from asking the owner to share nothing.
    if (localFile) owner.shareDownload();
  });
  actionsBox.append(shareButton);

  // Without a file: the same row, dimmed, inert and out of the accessibility tree.
  buildRow(inertShare, inertShare, TalvoIconAsset::share, inertShareLabel, "talvo-fg-mutedText");
  inertShare.set_name("downloads.overlay.inertShare");
  inertShare.add_css_class("talvo-overlay-inert");
  // Pointer events pass through to the card. A click here still reaches backdropReleased through
  // the overlay's own gesture, falls inside the hit area and does nothing.
  inertShare.set_can_target(false);
  setAccessibleHidden(inertShare, true);
  actionsBox.append(inertShare);

  rule.set_name("downloads.overlay.divider");
  rule.add_css_class("talvo-overlay-rule");
  rule.set_margin_start(dividerInset);
  rule.set_margin_end(dividerInset);
  rule.set_size_request(-1, 1);
  actionsBox.append(rule);

  buildRow(deleteButton, deleteLayout, TalvoIconAsset::delete_, deleteLabel, "talvo-fg-danger");
  deleteButton.add_css_class("talvo-overlay-row");
  deleteButton.set_name("downloads.action.tq_ic_delete");
  deleteButton.set_child(deleteLayout);
  deleteButton.signal_clicked().connect([this] { owner.requestDownloadDeletion(); });
  actionsBox.append(deleteButton);
  actionsBox.set_parent(*this);

  confirmBox.add_css_class("talvo-overlay-card");
  confirmBox.add_css_class("talvo-overlay-confirm");
  confirmBox.set_name("downloads.overlay.confirmation");
  title.add_css_class("talvo-overlay-title");
  title.set_wrap(true);
  title.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  title.set_justify(Gtk::Justification::CENTER);
  confirmBox.append(title);
  fileName.set_name("downloads.overlay.fileName");
  fileName.add_css_class("talvo-overlay-file");
  fileName.set_wrap(true);
  fileName.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  // The two-line limit needs both wrapping and ellipsizing on the label; a longer name ends in an
  // ellipsis on its second line.
  fileName.set_lines(2);
  fileName.set_ellipsize(Pango::EllipsizeMode::END);
  fileName.set_justify(Gtk::Justification::CENTER);
  fileName.set_margin_top(fileNameTop);
  confirmBox.append(fileName);
  buttonRow.set_homogeneous(true);
  buttonRow.set_margin_top(buttonRowTop);
  for (auto* button : {&cancel, &confirm}) {
    button->add_css_class("talvo-overlay-capsule");
    button->set_hexpand(true);
    button->set_size_request(-1, buttonHeight);
    buttonRow.append(*button);
  }
  cancel.set_name("downloads.overlay.cancel");
  cancel.add_css_class("talvo-fg-text");
  confirm.set_name("downloads.overlay.confirm");
  confirm.add_css_class("talvo-fg-danger");
  cancel.signal_clicked().connect([this] { owner.dismissOverlay(); });
  confirm.signal_clicked().connect([this] { owner.confirmDownloadDeletion(); });
  confirmBox.append(buttonRow);
  confirmBox.set_parent(*this);

  // A press outside the card's hit area is a backdrop tap; inside it, outside a button, nothing.
  auto click = Gtk::GestureClick::create();
  click->signal_released().connect([this](int, double x, double y) { backdropReleased(x, y); });
  add_controller(click);
}

void TalvoDownloadOverlay::update(DownloadOverlay presentation, std::optional<foundation::URL> file) {
  shown = std::move(presentation);
  localFile = std::move(file);
  applyValues();
}

// Leaves exactly one card and one of the two share rows visible. Both share rows exist from the
// start, so a file that appears or disappears swaps them without disturbing the order of the rows.
void TalvoDownloadOverlay::applyValues() {
  const bool showsActions = shown.card == DownloadOverlay::Card::actions;
  actionsBox.set_visible(showsActions);
  confirmBox.set_visible(!showsActions);
  shareButton.set_visible(localFile.has_value());
  inertShare.set_visible(!localFile);
  if (localFile) setAccessibleDescription(shareButton, localFile->lastPathComponent());
  fileName.set_text(shown.record.fileName);
  // The card's position and cardHitArea come from size_allocate_vfunc, so a switch of card needs a
  // new allocation, or clicks would be judged by the old card's area.
  queue_allocate();
}

void TalvoDownloadOverlay::applyTexts() {
  openLabel.set_text(AppLanguage::localized("collection.open"));
  shareLabel.set_text(AppLanguage::localized("collection.share"));
  inertShareLabel.set_text(AppLanguage::localized("collection.share"));
  deleteLabel.set_text(AppLanguage::localized("common.delete"));
  title.set_text(AppLanguage::localized("collection.deleteFileTitle"));
  cancel.set_label(AppLanguage::localized("common.cancel"));
  confirm.set_label(AppLanguage::localized("common.confirm"));
}

// x and y are in the overlay's coordinates, as is cardHitArea. The left and top edges belong to
// the area, the right and bottom ones do not: an action card at x 250 with width 300 covers 250 up
// to just below 550, and a release at 550 dismisses.
void TalvoDownloadOverlay::backdropReleased(double x, double y) {
  const bool onCard = x >= cardHitArea.get_x() && x < cardHitArea.get_x() + cardHitArea.get_width() &&
                      y >= cardHitArea.get_y() && y < cardHitArea.get_y() + cardHitArea.get_height();
  if (!onCard) owner.dismissOverlay();
}

Gtk::Widget& TalvoDownloadOverlay::shownCard() {
  return shown.card == DownloadOverlay::Card::actions ? static_cast<Gtk::Widget&>(actionsBox) : confirmBox;
}

Gtk::SizeRequestMode TalvoDownloadOverlay::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

// Asks for no minimum, so the overlay does not force its window to stay large. The natural width
// leaves room for the side margins: a card needing 220 px gives max(220, 300) + 2 * 32 = 364.
void TalvoDownloadOverlay::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural,
                                         int& minimumBaseline, int& naturalBaseline) const {
  int cardMinimum = 0, ignored = 0;
  const Gtk::Widget& card =
      shown.card == DownloadOverlay::Card::actions ? static_cast<const Gtk::Widget&>(actionsBox) : confirmBox;
  card.measure(orientation, -1, cardMinimum, ignored, ignored, ignored);
  minimum = 0;
  natural = orientation == Gtk::Orientation::HORIZONTAL
                ? std::max(cardMinimum, actionCardWidth) + 2 * confirmationSideMargin
                : cardMinimum;
  minimumBaseline = naturalBaseline = -1;
}

// Centres the visible card. The action card wants 300 px, the confirmation the width less 32 px on
// each side, so 736 in an 800 px window. The card's own minimum wins when it is larger, which also
// covers a window so narrow that the wanted width turns negative.
void TalvoDownloadOverlay::size_allocate_vfunc(int width, int height, int) {
  Gtk::Widget& card = shownCard();
  int minimumWidth = 0, ignored = 0;
  card.measure(Gtk::Orientation::HORIZONTAL, -1, minimumWidth, ignored, ignored, ignored);
  const bool showsActions = shown.card == DownloadOverlay::Card::actions;
  const int wanted = showsActions ? actionCardWidth : width - 2 * confirmationSideMargin;
  const int cardWidth = std::max(wanted, minimumWidth);
  int cardHeight = 0;
  // Measured for the chosen width, because the wrapped title and file name grow taller as the card
  // gets narrower.
  card.measure(Gtk::Orientation::VERTICAL, cardWidth, cardHeight, ignored, ignored, ignored);
  const int x = (width - cardWidth) / 2;
  // A card taller than the window starts at the top edge instead of above it, so the overflow
  // falls off the bottom.
  const int y = std::max(0, (height - cardHeight) / 2);
  card.size_allocate(Gtk::Allocation(x, y, cardWidth, cardHeight), -1);
  // The confirmation's area runs across the whole width, so a click in its side margins keeps the
  // card open, while one above or below it dismisses.
  cardHitArea = showsActions ? Gdk::Rectangle(x, y, cardWidth, cardHeight) : Gdk::Rectangle(0, y, width, cardHeight);
}

void TalvoDownloadOverlay::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  const graphene_rect_t area =
      GRAPHENE_RECT_INIT(0, 0, static_cast<float>(get_width()), static_cast<float>(get_height()));
  const GdkRGBA backdrop{0, 0, 0, backdropOpacity};
  gtk_snapshot_append_color(snapshot->gobj(), &backdrop, &area);
  // Drawn after the backdrop so that it lies on top. This override replaces GTK's own drawing of
  // the children, so the other card is left out here as well.
  snapshot_child(shownCard(), snapshot);
}
