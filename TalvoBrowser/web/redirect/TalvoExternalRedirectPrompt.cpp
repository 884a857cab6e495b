/*
 * Shows a pending redirect request in one of two forms, a compact bar or a card, each centred
 * horizontally near the bottom edge. The form is fixed at construction from the attempt count, and
 * building, texts, allocation, drawing and teardown all branch on it, so they must agree on which
 * widgets have a parent. The widget has no layout manager: it measures, places and draws its
 * children itself. Button clicks and Escape end in run(), which calls one of the owner's three
 * callbacks.
 */
#include "web/redirect/TalvoExternalRedirectPrompt.h"

#include <algorithm>

#include "app/icons/TalvoIcon.h"
#include "app/style/Accessibility.h"
#include "app/style/KeyShortcuts.h"
#include "language/AppLanguage.h"
#include "palvik/PalvikStyle.h"

namespace {

constexpr int barMaxWidth = 680;
constexpr int barSideMargin = 12;
constexpr int cardMaxWidth = 540;
constexpr int cardSideMargin = 16;
constexpr int cardBottomMargin = 28;

// Rule order matters: talvo-redirect-plain clears padding and minimum sizes, and the later button
// rules, equal in specificity, put their own back. Moved below them, the plain rule would flatten
// the 44px and 54px buttons. The @talvo_ colours are not defined in this sheet and must come from
// another one on the display.
const char* css = R"css(
.talvo-redirect-bar { padding: 12px 12px 12px 20px; background-color: @talvo_panel; border-radius: 24px;
  box-shadow: 0 0 12px rgba(0, 0, 0, 0.24); }
.talvo-redirect-bar-title { font-size: 15px; font-weight: bold; color: @talvo_text; line-height: 1.2; }
button.talvo-redirect-plain { border: none; box-shadow: none; background-image: none; padding: 0;
  min-width: 0; min-height: 0; outline-offset: -2px; }
button.talvo-redirect-plain:active { opacity: 0.7; }
button.talvo-redirect-allow { font-size: 14px; font-weight: bold; color: white; background-color: @talvo_accentFill; background-image: none;
  padding: 0 22px; min-height: 44px; border-radius: 22px; }
button.talvo-redirect-close { min-width: 40px; min-height: 40px; border-radius: 20px; color: @talvo_text;
  background-color: @talvo_control; }
button.talvo-redirect-backdrop { background-color: rgba(0, 0, 0, 0.34); border-radius: 0; }
.talvo-redirect-card { padding: 24px; background-color: @talvo_panel; border-radius: 30px;
  box-shadow: 0 0 18px rgba(0, 0, 0, 0.3); }
.talvo-redirect-card-title { font-size: 20px; font-weight: 900; color: @talvo_text; line-height: 1.2; }
.talvo-redirect-hint { font-size: 14px; color: @talvo_mutedText; line-height: 1.2; }
button.talvo-redirect-wide { min-height: 54px; border-radius: 27px; font-size: 16px; font-weight: bold; }
button.talvo-redirect-block { color: white; background-color: @talvo_dangerFill; background-image: none; }
button.talvo-redirect-card-allow { color: @talvo_accent; background-color: @talvo_control; }
)css";

// Called by each constructor. Without a default display there is nothing to attach a style to, so
// the prompt goes on unstyled.
void installPromptStyle() {
  auto display = Gdk::Display::get_default();
  if (!display) return;
  palvik::installStyle(display);
  palvik::installDisplayStyle("external-redirect", display, css);
}

// Strips the theme's frame first, then adds the classes that give the button its own look. The
// name doubles as the widget's identifier.
void plainButton(Gtk::Button& button, const char* name, std::initializer_list<const char*> classes) {
  button.set_name(name);
  button.set_has_frame(false);
  button.add_css_class("talvo-redirect-plain");
  for (const char* each : classes) button.add_css_class(each);
}

// WORD_CHAR lets a line break inside a word that is wider than the panel; with plain word wrapping
// one long translated word would raise the label's minimum width, and the panel's with it.
void wrappingLabel(Gtk::Label& label, const char* cssClass) {
  label.add_css_class(cssClass);
  label.set_wrap(true);
  label.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  // Let the panel's width decide where lines break, not a character count.
  label.set_width_chars(1);
  label.set_max_width_chars(1);
}

} // namespace

// The name given to ObjectBase registers a GType of its own for this widget. shownForm is computed
// from shownRequest, not from the moved-from parameter, which works because shownRequest is
// declared first and so is initialised first: 2 attempts give the bar, 3 give the card.
TalvoExternalRedirectPrompt::TalvoExternalRedirectPrompt(ExternalRedirectRequest request, double bottomPadding,
                                                         std::function<void()> allow,
                                                         std::function<void()> alwaysBlockCallback,
                                                         std::function<void()> dismiss)
    : Glib::ObjectBase("TalvoExternalRedirectPrompt"), shownRequest(std::move(request)),
      bottomPadding(bottomPadding), allowAction(std::move(allow)), alwaysBlockAction(std::move(alwaysBlockCallback)),
      dismissAction(std::move(dismiss)), shownForm(formFor(shownRequest.attemptCount)) {
  installPromptStyle();
  set_hexpand(true);
  set_vexpand(true);
  set_name("external.prompt");
  if (shownForm == Form::card) buildCard();
  else buildBar();

  // Presses that reach the prompt itself (the dimmed area of the bar, the
  // card's own surface) stop here and reach nothing below.
  auto click = Gtk::GestureClick::create();
  // The handler captures a raw pointer: a RefPtr stored in the gesture's own signal would be a
  // cycle that keeps the gesture alive.
  click->signal_pressed().connect([click = click.get()](int, double, double) {
    click->set_state(Gtk::EventSequenceState::CLAIMED);
  });
  add_controller(click);
  dismissOnEscape(*this, [this] { run(dismissAction); });

  // Texts are set nowhere but in applyTexts, so a language change rewrites an open prompt in
  // place.
  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  applyTexts();
}

// Disconnects first, so that no language change reaches a half-destroyed prompt. Children attached
// with set_parent must be unparented by hand before the widget goes, and only the built form's
// widgets were ever attached; a child added to either form needs its counterpart here.
TalvoExternalRedirectPrompt::~TalvoExternalRedirectPrompt() {
  languageConnection.reset();
  if (shownForm == Form::card) {
    backdrop.unparent();
    card.unparent();
  } else {
    bar.unparent();
  }
}

void TalvoExternalRedirectPrompt::buildBar() {
  bar.add_css_class("talvo-redirect-bar");
  bar.set_name("external.bar");

  wrappingLabel(barTitle, "talvo-redirect-bar-title");
  barTitle.set_xalign(0);
  // Only the title expands: it takes the spare width and wraps there, while both buttons keep
  // their own size at the end.
  barTitle.set_hexpand(true);
  barTitle.set_halign(Gtk::Align::FILL);
  bar.append(barTitle);

  plainButton(barAllow, "external.allow", {"talvo-redirect-allow"});
  barAllow.set_margin_start(12);
  barAllow.set_valign(Gtk::Align::CENTER);
  barAllow.signal_clicked().connect([this] { run(allowAction); });
  bar.append(barAllow);

  plainButton(close, "external.close", {"talvo-redirect-close"});
  close.set_margin_start(8);
  close.set_valign(Gtk::Align::CENTER);
  auto* icon = Gtk::make_managed<TalvoIcon>(TalvoIconAsset::close, 20);
  icon->set_halign(Gtk::Align::CENTER);
  icon->set_valign(Gtk::Align::CENTER);
  close.set_child(*icon);
  close.signal_clicked().connect([this] { run(dismissAction); });
  bar.append(close);

  bar.set_parent(*this);
}

void TalvoExternalRedirectPrompt::buildCard() {
  plainButton(backdrop, "external.backdrop", {"talvo-redirect-backdrop"});
  backdrop.signal_clicked().connect([this] { run(dismissAction); });
  // A click on the dimmed area should not pull keyboard focus onto the backdrop.
  backdrop.set_focus_on_click(false);
  // Attached before the card, so the card is the later sibling and gets the presses where the two
  // overlap.
  backdrop.set_parent(*this);

  card.add_css_class("talvo-redirect-card");
  card.set_name("external.card");
  for (auto* label : {&cardTitle, &hint}) {
    label->set_justify(Gtk::Justification::CENTER);
    label->set_halign(Gtk::Align::FILL);
  }
  wrappingLabel(cardTitle, "talvo-redirect-card-title");
  card.append(cardTitle);
  wrappingLabel(hint, "talvo-redirect-hint");
  hint.set_name("external.hint");
  hint.set_margin_top(12);
  card.append(hint);

  plainButton(alwaysBlock, "external.alwaysBlock", {"talvo-redirect-wide", "talvo-redirect-block"});
  alwaysBlock.set_margin_top(24);
  alwaysBlock.signal_clicked().connect([this] { run(alwaysBlockAction); });
  card.append(alwaysBlock);

  plainButton(cardAllow, "external.allowRedirect", {"talvo-redirect-wide", "talvo-redirect-card-allow"});
  cardAllow.set_margin_top(12);
  cardAllow.signal_clicked().connect([this] { run(allowAction); });
  card.append(cardAllow);

  card.set_parent(*this);
}

// Touches just the built form's widgets. The backdrop and the close button show no text, so they
// get the "done" wording as their accessible name.
void TalvoExternalRedirectPrompt::applyTexts() {
  const auto done = AppLanguage::localized("common.done");
  if (shownForm == Form::card) {
    cardTitle.set_text(AppLanguage::localized("external.repeatedPrompt"));
    hint.set_text(AppLanguage::localized("external.unblockHint"));
    alwaysBlock.set_label(AppLanguage::localized("external.alwaysBlock"));
    cardAllow.set_label(AppLanguage::localized("external.allowRedirect"));
    setAccessibleLabel(backdrop, done);
  } else {
    barTitle.set_text(AppLanguage::localized("external.leavingBrowser"));
    barAllow.set_label(AppLanguage::localized("external.allow"));
    setAccessibleLabel(close, done);
  }
}

// The owner may destroy the prompt from inside an action: run from a copy and
// touch nothing of the prompt afterwards.
void TalvoExternalRedirectPrompt::run(const std::function<void()>& action) {
  const auto copy = action;
  // An owner may pass an empty callback; its button then does nothing.
  if (copy) copy();
}

// Neither dimension is derived from the other, so GTK need not ask for a height for a given width.
Gtk::SizeRequestMode TalvoExternalRedirectPrompt::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void TalvoExternalRedirectPrompt::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural,
                                                int& minimum_baseline, int& natural_baseline) const {
  // The prompt covers what the window gives it; the panel adapts.
  minimum = 0;
  // Zero in both directions keeps a long title from forcing the window to grow. The prompt gets
  // its real size from expanding, which the constructor switches on. The -1 below says there is no
  // baseline.
  natural = 0;
  minimum_baseline = natural_baseline = -1;
}

// Places the panel by hand. A card in an area of 600 by 800: 600 - 2 * 16 = 568 is capped to 540,
// so x is 30; with a height of 200, y is 800 - 28 - 200 = 572. A bar in a width of 400 gets 376
// and x is 12.
void TalvoExternalRedirectPrompt::size_allocate_vfunc(int width, int height, int) {
  const bool isCard = shownForm == Form::card;
  Gtk::Widget& shown = panel();
  const int sideMargin = isCard ? cardSideMargin : barSideMargin;
  const int maxWidth = isCard ? cardMaxWidth : barMaxWidth;
  const int below = isCard ? cardBottomMargin : static_cast<int>(std::lround(bottomPadding));

  int minimum = 0, natural = 0, ignored = 0;
  // This minimum must be used for the width before the vertical measurement below overwrites it.
  shown.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
  // GTK warns when a child gets less than its minimum: a very narrow area
  // gets the panel's minimum rather than a broken layout.
  const int panelWidth = std::max(std::min(std::max(width - 2 * sideMargin, 0), maxWidth), minimum);
  // The labels wrap, so the height is only known once the width is final: a narrower panel needs
  // more lines.
  shown.measure(Gtk::Orientation::VERTICAL, panelWidth, minimum, natural, ignored, ignored);
  const int panelHeight = minimum;
  // Kept in a member because panelFrame() reports it to the owner.
  panelAllocation = Gtk::Allocation((width - panelWidth) / 2, height - below - panelHeight, panelWidth, panelHeight);
  if (isCard) backdrop.size_allocate(Gtk::Allocation(0, 0, width, height), -1);
  shown.size_allocate(panelAllocation, -1);
}

// Replaces the default drawing, so a child left out here would be allocated but invisible. The
// backdrop goes first, to lie under the card.
void TalvoExternalRedirectPrompt::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  if (shownForm == Form::card) {
    snapshot_child(backdrop, snapshot);
    snapshot_child(card, snapshot);
    return;
  }
  // The bar has no backdrop widget; its lighter dimming is painted straight onto the prompt's
  // whole area, beneath the bar.
  const GdkRGBA dim{0, 0, 0, 0.2f};
  graphene_rect_t area = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(get_width()), static_cast<float>(get_height()));
  gtk_snapshot_append_color(snapshot->gobj(), &dim, &area);
  snapshot_child(bar, snapshot);
}
