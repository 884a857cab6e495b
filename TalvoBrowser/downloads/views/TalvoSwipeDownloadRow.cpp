/*
 * Shows one download as a sliding front over a strip with share and delete circles. The drag
 * gesture runs through pressed, moved and released, which share the press state and feed offset;
 * applyOffset then asks for a new layout, in which size_allocate_vfunc places the front. A press
 * ends as a drag, a long press or a tap, or is turned down when it lands on a button. Requests
 * leave through ask, which hands the owner a copy of the record. update replaces record and file,
 * and applyValues refreshes the widgets from them.
 */
#include "downloads/views/TalvoSwipeDownloadRow.h"

#include <algorithm>
#include <cmath>

#include "app/compat/CompatibleShareLink.h"
#include "app/style/Accessibility.h"
#include "downloads/list/DownloadRowText.h"
#include "downloads/views/SwipeDownloadRowText.h"
#include "language/AppLanguage.h"
#include "language/ByteCountText.h"
#include "palvik/ColorSchemeMonitor.h"
#include "palvik/PalvikStyle.h"
#include "palvik/Tooltip.h"

using ostrel::BrowserDownloadStatus;

namespace {

// The style sheet gives the circles the same 48 px as a minimum size, so the two have to change
// together.
constexpr int circleSide = 48;
constexpr int actionIconSide = 22;
constexpr int stripTrailingInset = 2;
constexpr int contentSideInset = 14;
constexpr int badgeWidth = 42;
constexpr int imageBadgeHeight = 34;
constexpr int badgeHeight = 46;
constexpr int progressTopInset = 8;
constexpr auto longPressDelay =
    std::chrono::milliseconds(static_cast<int>(SwipeDownloadRowRules::longPressSeconds * 1000));

// Sizes in pt, so they grow with the desktop's text scaling; the row's and
// the tiles' fills follow the colour scheme.
std::string rowCss(palvik::ColorScheme scheme) {
  const bool dark = scheme == palvik::ColorScheme::dark;
  std::string css = R"css(
.talvo-swipe-row { border-radius: 16px; }
.talvo-swipe-front { padding: 0 14px; }
.talvo-swipe-name { font-size: 12.75pt; font-weight: bold; color: @talvo_text; }
.talvo-swipe-line { font-size: 10.5pt; color: @talvo_mutedText; }
.talvo-swipe-badge { border-radius: 10px; }
.talvo-swipe-badge.talvo-swipe-image { border-radius: 7px; }
.talvo-swipe-badge label { font-size: 7.5pt; font-weight: bold; color: @talvo_text; }
progressbar.talvo-swipe-progress trough, progressbar.talvo-swipe-progress progress { min-height: 5px; }
progressbar.talvo-swipe-progress progress { background-color: rgb(20, 115, 255); border-color: rgb(20, 115, 255); }
progressbar.talvo-swipe-progress.talvo-swipe-paused progress { background-color: rgb(232, 92, 64);
  border-color: rgb(232, 92, 64); }
button.talvo-swipe-pause { min-width: 34px; min-height: 34px; padding: 0; border: none; box-shadow: none;
  background-image: none; border-radius: 9px; color: rgb(232, 92, 64); }
button.talvo-swipe-circle, .talvo-swipe-circle { min-width: 48px; min-height: 48px; padding: 0; border: none;
  box-shadow: none; background-image: none; border-radius: 50%; color: white; }
.talvo-swipe-share { background-color: rgb(94, 94, 94); }
.talvo-swipe-share.talvo-swipe-inert { color: rgba(255, 255, 255, 0.45); }
button.talvo-swipe-delete { background-color: rgb(255, 51, 69); }
)css";
  // Colours named with @ come from the palette; the fixed ones are written per scheme here. An
  // image badge has a fill of its own in the light scheme and shares the ordinary badge's fill in
  // the dark one.
  css += dark ? ".talvo-swipe-front { background-color: rgb(27, 29, 32); }\n"
                ".talvo-swipe-badge { background-color: @talvo_control; }\n"
                "button.talvo-swipe-pause { background-color: rgba(232, 92, 64, 0.2); }\n"
              : ".talvo-swipe-front { background-color: rgb(247, 250, 252); }\n"
                ".talvo-swipe-badge { background-color: rgb(242, 242, 245); }\n"
                ".talvo-swipe-badge.talvo-swipe-image { background-color: rgb(232, 242, 247); }\n"
                "button.talvo-swipe-pause { background-color: rgba(232, 92, 64, 0.1); }\n";
  return css;
}

TalvoIcon& centredIcon(TalvoIconAsset asset, int side) {
  auto* icon = Gtk::make_managed<TalvoIcon>(asset, side);
  icon->set_halign(Gtk::Align::CENTER);
  icon->set_valign(Gtk::Align::CENTER);
  return *icon;
}

} // namespace

TalvoSwipeDownloadRow::TalvoSwipeDownloadRow(ostrel::BrowserDownloadRecord record, std::optional<foundation::URL> file,
                                             TalvoSwipeDownloadRowOwner& rowOwner, std::string shareLabel,
                                             double revealedWidth, GestureClock gestureClock)
    : Glib::ObjectBase("TalvoSwipeDownloadRow"), shown(std::move(record)), localFile(std::move(file)), owner(rowOwner),
      shareLabelKey(std::move(shareLabel)), clock(std::move(gestureClock)) {
  palvik::installStyle();
  palvik::installDisplayStyle("swipe-download-row", Gdk::Display::get_default(),
                              std::function<std::string(palvik::ColorScheme)>(rowCss));
  offset.revealedWidth = std::max(revealedWidth, 0.0);
  set_name("downloads.swipeRow");
  add_css_class("talvo-swipe-row");
  set_overflow(Gtk::Overflow::HIDDEN);
  set_focusable(true);
  build();
  applyValues();
  // All values are applied again, not just the labels, because the source line, status and
  // percentage are formatted for the language too.
  languageChanged = AppLanguage::signalChanged().connect([this] { applyValues(); });
}

TalvoSwipeDownloadRow::~TalvoSwipeDownloadRow() {
  // Ended first, so a long-press callback still waiting in the timer does not run into a row being
  // destroyed.
  lifetime.end();
  languageChanged.reset();
  if (shareWidget) strip.remove(*shareWidget);
  strip.unparent();
  front.unparent();
}

void TalvoSwipeDownloadRow::build() {
  strip.set_valign(Gtk::Align::CENTER);
  strip.set_margin_end(stripTrailingInset);
  deleteCircle.add_css_class("talvo-swipe-circle");
  deleteCircle.add_css_class("talvo-swipe-delete");
  deleteCircle.set_name("downloads.swipeRow.delete");
  deleteCircle.set_size_request(circleSide, circleSide);
  deleteCircle.set_child(centredIcon(TalvoIconAsset::delete_, actionIconSide));
  deleteCircle.signal_clicked().connect([this] { ask(&TalvoSwipeDownloadRowOwner::deleteDownload); });
  strip.append(deleteCircle);
  // Parented before front, so the strip lies beneath it and shows where the front has moved away.
  strip.set_parent(*this);

  front.add_css_class("talvo-swipe-front");
  front.set_name("downloads.swipeRow.content");
  badgeBox.set_name("downloads.swipeRow.badge");
  badgeBox.add_css_class("talvo-swipe-badge");
  badgeBox.set_valign(Gtk::Align::CENTER);
  setAccessibleHidden(badgeBox, true);
  badgeBox.set_hexpand(false);
  badgeBox.set_homogeneous(true);
  badgeLabel.set_name("downloads.swipeRow.badgeText");
  badgeLabel.set_halign(Gtk::Align::CENTER);
  badgeBox.append(badgeLabel);
  front.append(badgeBox);

  lines.set_hexpand(true);
  lines.set_valign(Gtk::Align::CENTER);
  name.add_css_class("talvo-swipe-name");
  name.set_name("downloads.swipeRow.name");
  source.add_css_class("talvo-swipe-line");
  status.add_css_class("talvo-swipe-line");
  status.set_name("downloads.swipeRow.status");
  for (auto* label : {&name, &source, &status}) {
    label->set_xalign(0);
    label->set_single_line_mode(true);
    label->set_ellipsize(Pango::EllipsizeMode::END);
    lines.append(*label);
  }
  progress.set_name("downloads.swipeRow.progress");
  progress.add_css_class("talvo-swipe-progress");
  progress.set_margin_top(progressTopInset);
  lines.append(progress);
  front.append(lines);

  pause.add_css_class("talvo-swipe-pause");
  pause.set_name("downloads.swipeRow.pause");
  pause.set_valign(Gtk::Align::CENTER);
  pauseIcon.set_halign(Gtk::Align::CENTER);
  pauseIcon.set_valign(Gtk::Align::CENTER);
  pause.set_child(pauseIcon);
  pause.signal_clicked().connect([this] { ask(&TalvoSwipeDownloadRowOwner::togglePause); });
  front.append(pause);
  front.set_parent(*this);

  // On the row, in the capture phase: it sees the press before the buttons
  // inside, and the row does not move under the pointer.
  swipe = Gtk::GestureDrag::create();
  swipe->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  swipe->signal_drag_begin().connect([this](double x, double y) { pressed(x, y); });
  swipe->signal_drag_update().connect([this](double dx, double dy) { moved(dx, dy); });
  swipe->signal_drag_end().connect([this](double dx, double dy) { released(dx, dy); });
  // A cancelled press is neither a tap nor a long press. Clearing active makes released() return
  // early if the end of the drag is still reported, and zeroing dragOffset drops the unfinished
  // movement.
  swipe->signal_cancel().connect([this](Gdk::EventSequence*) {
    press.active = false;
    longPressTimer.cancel();
    offset.dragOffset = 0;
    applyOffset();
  });
  add_controller(swipe);

  // The keyboard's counterparts of the row's two named actions.
  auto keys = Gtk::ShortcutController::create();
  // Return goes through tap() like a click, so the slide state decides in the same way whether the
  // download opens.
  auto openAction = Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
    tap();
    return true;
  });
  keys->add_shortcut(Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_Return), openAction));
  keys->add_shortcut(Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_KP_Enter), openAction));
  keys->add_shortcut(Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_Delete),
                                           Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
                                             ask(&TalvoSwipeDownloadRowOwner::deleteDownload);
                                             return true;
                                           })));
  add_controller(keys);
}

// The slide and a press in progress are left alone, so a progress update does not close an open
// row or break off a drag.
void TalvoSwipeDownloadRow::update(ostrel::BrowserDownloadRecord record, std::optional<foundation::URL> file) {
  shown = std::move(record);
  localFile = std::move(file);
  applyValues();
}

void TalvoSwipeDownloadRow::applyValues() {
  const std::string language = AppLanguage::currentTag();
  const auto badge = SwipeDownloadRowRules::fileBadge(shown.fileName);
  badgeLabel.set_text(badge.text);
  badgeBox.set_size_request(badgeWidth, badge.isImage ? imageBadgeHeight : badgeHeight);
  if (badge.isImage)
    badgeBox.add_css_class("talvo-swipe-image");
  else
    badgeBox.remove_css_class("talvo-swipe-image");

  name.set_text(shown.fileName);
  source.set_text(swipedownloadrow::sourceLine(shown, language));
  // The size is passed as a function, so the file is looked at when statusText asks for it and not
  // on every refresh.
  status.set_text(swipedownloadrow::statusText(
      shown, [this] { return swipedownloadrow::localFileSize(localFile); }, language));

  const bool active = downloadrows::isRunningStatus(shown.status);
  const bool paused = shown.status == BrowserDownloadStatus::paused;
  progress.set_visible(active);
  // clamp would let NaN through, since comparisons with it are false, so non-finite values become
  // 0 beforehand. NaN and infinity give an empty bar, 1.2 a full one and -0.1 an empty one.
  progress.set_fraction(std::clamp(std::isfinite(shown.progress) ? shown.progress : 0.0, 0.0, 1.0));
  if (paused)
    progress.add_css_class("talvo-swipe-paused");
  else
    progress.remove_css_class("talvo-swipe-paused");
  setAccessibleLabel(progress, AppLanguage::localized("collection.downloadProgress"));
  setAccessibleDescription(progress, percentText(shown.progress, language));

  pause.set_visible(active);
  pauseIcon.setAsset(paused ? TalvoIconAsset::play : TalvoIconAsset::pause);
  const auto pauseLabel = AppLanguage::localized(paused ? "collection.resumeDownload" : "collection.pauseDownload");
  setAccessibleLabel(pause, pauseLabel);
  palvik::setTooltip(pause, pauseLabel);

  setAccessibleLabel(deleteCircle, AppLanguage::localized("common.delete"));
  palvik::setTooltip(deleteCircle, AppLanguage::localized("common.delete"));
  applyShare();
  applyOffset();
}

void TalvoSwipeDownloadRow::applyShare() {
  // A share link for the file; without one, the same circle dimmed and inert.
  const std::string item = localFile ? localFile->string() : std::string();
  auto* link = dynamic_cast<CompatibleShareLink*>(shareWidget.get());
  // Tells whether the circle at hand can stay. link is null for the dimmed box and on the first
  // call. With a file, a link to the same item stays, while a change from /a to /b leads to a
  // rebuild; without a file, a dimmed box stays and a link or nothing leads to a rebuild.
  const bool current = localFile ? (link && link->item() == item) : (shareWidget && !link);
  if (!current) {
    // Assigning shareWidget below destroys the old circle, so it leaves the strip first.
    if (shareWidget) strip.remove(*shareWidget);
    auto& icon = centredIcon(TalvoIconAsset::share, actionIconSide);
    if (localFile) {
      auto made = std::make_unique<CompatibleShareLink>(item, std::nullopt, std::nullopt, icon);
      made->remove_css_class("flat");
      made->set_name("downloads.swipeRow.share");
      shareWidget = std::move(made);
    } else {
      auto made = std::make_unique<Gtk::Box>();
      made->append(icon);
      icon.set_hexpand(true);
      made->add_css_class("talvo-swipe-inert");
      // Clicks pass through to what lies behind, outside front, and pressed() turns those down.
      made->set_can_target(false);
      setAccessibleHidden(*made, true);
      made->set_name("downloads.swipeRow.shareDimmed");
      shareWidget = std::move(made);
    }
    shareWidget->add_css_class("talvo-swipe-circle");
    shareWidget->add_css_class("talvo-swipe-share");
    shareWidget->set_size_request(circleSide, circleSide);
    strip.prepend(*shareWidget);
  }
  // Done outside the rebuild, because a language change has to reach a circle that stays.
  if (localFile) {
    setAccessibleLabel(*shareWidget, AppLanguage::localized(shareLabelKey));
    palvik::setTooltip(*shareWidget, AppLanguage::localized(shareLabelKey));
  }
}

// A negative offset means the front has moved left. At 0 the strip is hidden, so its circles can
// be neither clicked nor reached with the keyboard. The slide changes positions and not the row's
// size, so a new allocation is enough.
void TalvoSwipeDownloadRow::applyOffset() {
  strip.set_visible(offset.currentOffset() < 0);
  queue_allocate();
}

// pick returns the deepest widget under the pointer, so both the target itself and its ancestors
// are compared. A denied press leaves the events to the button, and with active false moved() and
// released() ignore it.
void TalvoSwipeDownloadRow::pressed(double x, double y) {
  // Presses on the pause button and on the uncovered actions are theirs alone.
  Gtk::Widget* target = pick(x, y);
  const bool onContent = target && (target == &front || target->is_ancestor(front));
  const bool onPause = target && (target == &pause || target->is_ancestor(pause));
  if (!onContent || onPause) {
    swipe->set_state(Gtk::EventSequenceState::DENIED);
    press.active = false;
    return;
  }
  // Numbers the press, so that a timer set for an earlier one can tell: a callback holding id 4
  // finds 5 here after a second press and gives up.
  press.id += 1;
  press.active = true;
  press.startedAt = clock.now();
  press.movement = 0;
  press.dragging = false;
  press.longPressed = false;
  longPressTimer = clock.after(longPressDelay, lifetime.guard([this, id = press.id] {
    if (!press.active || press.id != id || press.dragging) return;
    if (!SwipeDownloadRowRules::isLongPress(clock.now() - press.startedAt, press.movement)) return;
    // Set before asking, so the coming release is not taken as a tap too.
    press.longPressed = true;
    ask(&TalvoSwipeDownloadRowOwner::longPressDownload);
  }));
}

// movement keeps the farthest distance from the start, not the latest: 30 px out and back to 2
// still counts as 30. Once a press has become a drag it stays one, even when the pointer returns
// to where it began.
void TalvoSwipeDownloadRow::moved(double dx, double dy) {
  if (!press.active) return;
  press.movement = std::max(press.movement, std::hypot(dx, dy));
  if (!press.dragging && SwipeDownloadRowOffsets::isDrag(dx, dy)) {
    press.dragging = true;
    swipe->set_state(Gtk::EventSequenceState::CLAIMED);
  }
  if (!press.dragging) return;
  offset.dragChanged(dx, dy);
  applyOffset();
}

// A drag settles through dragEnded and does not open the download; a long press has already made
// its request; what remains is a tap.
void TalvoSwipeDownloadRow::released(double dx, double dy) {
  if (!press.active) return;
  press.active = false;
  longPressTimer.cancel();
  if (press.dragging) {
    offset.dragEnded(dx, dy);
    applyOffset();
    return;
  }
  if (!press.longPressed) tap();
}

// offset.tap() decides whether this tap opens the download. The request comes last, after the row
// has taken on its new slide state, and nothing here touches the row once the owner has been
// called.
void TalvoSwipeDownloadRow::tap() {
  const bool opens = offset.tap();
  applyOffset();
  if (opens) ask(&TalvoSwipeDownloadRowOwner::openDownload);
}

void TalvoSwipeDownloadRow::ask(void (TalvoSwipeDownloadRowOwner::*request)(const ostrel::BrowserDownloadRecord&)) {
  // The owner may call update() from inside the request, which overwrites shown; the copy keeps
  // the record it was given intact.
  const auto record = shown;
  (owner.*request)(record);
}

Gtk::SizeRequestMode TalvoSwipeDownloadRow::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

// Width comes from the front alone, as the strip lies beneath it. Height is the largest of front,
// strip and minimumHeight, so the circles are not cut off when the front's text is short.
void TalvoSwipeDownloadRow::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                          int& minimumBaseline, int& naturalBaseline) const {
  int frontMinimum = 0, frontNatural = 0, ignored = 0;
  front.measure(orientation, forSize, frontMinimum, frontNatural, ignored, ignored);
  int stripMinimum = 0, stripNatural = 0;
  strip.measure(orientation, -1, stripMinimum, stripNatural, ignored, ignored);
  if (orientation == Gtk::Orientation::VERTICAL) {
    minimum = std::max({frontMinimum, stripMinimum, static_cast<int>(minimumHeight)});
    natural = std::max({frontNatural, stripNatural, minimum});
  } else {
    minimum = frontMinimum;
    natural = std::max(frontNatural, minimum);
  }
  minimumBaseline = naturalBaseline = -1;
}

void TalvoSwipeDownloadRow::size_allocate_vfunc(int width, int height, int) {
  // The strip stays at the right edge while the front moves: 110 px wide in a 400 px row, it
  // starts at 290. A hidden strip takes no allocation.
  if (strip.get_visible()) {
    int stripWidth = 0, ignored = 0;
    strip.measure(Gtk::Orientation::HORIZONTAL, -1, stripWidth, ignored, ignored, ignored);
    strip.size_allocate(Gtk::Allocation(width - stripWidth, 0, stripWidth, height), -1);
  }
  // The front keeps the full row width and is moved, not narrowed; an offset of -104.6 becomes x =
  // -105.
  front.size_allocate(Gtk::Allocation(static_cast<int>(std::lround(offset.currentOffset())), 0, width, height), -1);
}
