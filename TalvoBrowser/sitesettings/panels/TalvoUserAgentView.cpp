/*
 * Lets the user pick one of the user agent modes, see the resulting string, or type a custom one,
 * and hands the outcome to two callbacks. The mode is kept in a member and the custom text in the
 * text buffer alone. Clicks, typing and outside calls change these two and end in refresh, which
 * works out from them what is visible, what the hint says and whether Save is enabled. Language
 * and colour scheme changes re-run the text and backdrop steps without touching the edited state.
 */
#include "sitesettings/panels/TalvoUserAgentView.h"

#include <algorithm>

#include "app/icons/SystemSymbol.h"
#include "app/style/Accessibility.h"
#include "browser-model/UnicodeText.h"
#include "language/AppLanguage.h"
#include "palvik/ColorSchemeMonitor.h"
#include "palvik/Tooltip.h"
#include "sitesettings/panels/SiteSettingsPanelsStyle.h"

namespace {

constexpr struct {
  int sideInset = 16;
  int maximumWidth = 600;
  int maximumHeight = 580;
  // Goes both into the frame's size and into frameCard; the two uses must keep the same number, or
  // the card would not come out at the size userAgentCardSize gives.
  int shadowRoom = 20;
  int closeSize = 28;
} layout;

constexpr double lightBackdrop = 0.48;
constexpr double darkBackdrop = 0.72;

} // namespace

// Insets first, then the cap. An area of 700 × 500 leaves 668 × 468 after the insets, so the card
// is 600 × 468. A side of 32 or less gives 0, not a negative size.
PanelSize userAgentCardSize(int areaWidth, int areaHeight) {
  return PanelSize{std::min(std::max(areaWidth - 2 * layout.sideInset, 0), layout.maximumWidth),
                   std::min(std::max(areaHeight - 2 * layout.sideInset, 0), layout.maximumHeight)};
}

// The text matters in custom mode alone: phone and desktop can be saved with an empty editor,
// while custom with three spaces is refused because trimming leaves nothing.
bool canSaveUserAgent(UserAgentMode mode, std::string_view customValue) {
  return mode != UserAgentMode::custom || !ostrel::text::trimmingWhiteSpace(customValue).empty();
}

// The panel layer is handed cardFrame, so cardFrame must stay declared before panelLayer in the
// class. The light backdrop given here is a starting value that applyScheme replaces before the
// constructor ends.
TalvoUserAgentView::TalvoUserAgentView(UserAgentMode mode, std::string customValue, std::optional<UserAgentScope> scope,
                                       std::function<void(UserAgentMode, std::string)> save_,
                                       std::function<void()> dismiss_)
    : editedMode(mode), scope_(std::move(scope)), saveHandler(std::move(save_)), dismiss(std::move(dismiss_)),
      panelLayer(
          cardFrame,
          [](int width, int height) {
            // The frame is larger than the card by the shadow room on both sides: a 600 × 468 card
            // gets a 640 × 508 frame. When either side is 0 the frame is dropped as well, as
            // otherwise an empty 40-pixel frame would remain.
            const PanelSize size = userAgentCardSize(width, height);
            if (size.width == 0 || size.height == 0) return PanelSize{};
            return PanelSize{size.width + 2 * layout.shadowRoom, size.height + 2 * layout.shadowRoom};
          },
          palvik::Rgba{0, 0, 0, lightBackdrop}) {
  installSiteSettingsPanelsStyle();
  // Must come before build, which connects the buffer's change signal to refresh; filled later,
  // the text would trigger refresh while the panel is still being set up.
  textView.get_buffer()->set_text(customValue);
  build();
  applyScheme();
  applyTexts();
  refresh();
  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  schemeConnection =
      palvik::ColorSchemeMonitor::shared().signalChanged().connect([this](palvik::ColorScheme) { applyScheme(); });
}

TalvoUserAgentView::~TalvoUserAgentView() = default;

// Reads the buffer afresh, untrimmed; trimming happens in the save check and when the text is
// handed over.
std::string TalvoUserAgentView::customValue() const { return textView.get_buffer()->get_text(); }

void TalvoUserAgentView::build() {
  set_hexpand(true);
  set_vexpand(true);
  add_css_class("talvo-site-fade");
  set_name("userAgent.layer");
  append(panelLayer);

  frameCard(cardFrame, card, layout.shadowRoom, "userAgent.panel", {"talvo-site-card", "talvo-agent-card"});
  title.add_css_class("talvo-agent-title");
  close.set_size_request(layout.closeSize, layout.closeSize);
  close.set_name("userAgent.close");
  close.signal_clicked().connect([this] { requestDismiss(); });
  auto* content = &card.content();

  // Without a scope the panel edits the general setting and this block is left out. The caption
  // gets its text later from applyTexts, which may set it even when it was never appended.
  if (scope_) {
    auto* site = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 5);
    site->add_css_class("talvo-agent-site");
    site->set_name("userAgent.site");
    siteCaption.add_css_class("talvo-agent-site-caption");
    siteCaption.set_xalign(0);
    auto* domain = Gtk::make_managed<Gtk::Label>(scope_->domain);
    domain->add_css_class("talvo-agent-site-domain");
    domain->set_xalign(0);
    domain->set_ellipsize(Pango::EllipsizeMode::END);
    auto* address = Gtk::make_managed<Gtk::Label>(scope_->url.string());
    address->add_css_class("talvo-agent-site-url");
    address->set_xalign(0);
    address->set_ellipsize(Pango::EllipsizeMode::END);
    site->append(siteCaption);
    site->append(*domain);
    site->append(*address);
    content->append(*site);
  }

  modePicker.add_css_class("linked");
  modePicker.set_homogeneous(true);
  modePicker.set_name("userAgent.mode");
  for (const auto mode : allUserAgentModes) {
    auto& button = modeButton(mode);
    button.set_name(std::string("userAgent.mode.") + std::string(toRaw(mode)));
    // Grouping with the first button makes the choice exclusive. It relies on phone having the
    // value 0, because modeButton uses the enum value as the array index.
    if (mode != UserAgentMode::phone) button.set_group(modeButtons[0]);
    button.signal_toggled().connect([this, mode] {
      // Switching modes also fires this signal for the button that goes off; without the check
      // that button would select its own mode again.
      if (modeButton(mode).get_active()) selectMode(mode);
    });
    modePicker.append(button);
  }
  content->append(modePicker);

  hint.add_css_class("talvo-agent-hint");
  hint.set_xalign(0);
  hint.set_wrap(true);
  content->append(hint);

  textView.set_wrap_mode(Gtk::WrapMode::CHAR);
  textView.set_name("userAgent.customValue");
  textView.set_vexpand(true);
  // The buffer is reference counted and can outlive the view, so track_obj ties the handler to the
  // view's lifetime.
  textView.get_buffer()->signal_changed().connect(sigc::track_obj([this] { refresh(); }, *this));
  editorFrame.add_css_class("talvo-agent-editor");
  editorFrame.append(textView);
  textView.set_hexpand(true);
  content->append(editorFrame);

  value.add_css_class("talvo-agent-value");
  value.set_selectable(true);
  value.set_wrap(true);
  value.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  value.set_xalign(0);
  value.set_name("userAgent.value");
  content->append(value);

  // The separator and footer are appended to the card itself, not to its content box, so they stay
  // below whatever the content holds.
  card.append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));
  auto* footer = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
  footer->set_margin(18);
  cancel.set_name("userAgent.cancel");
  cancel.signal_clicked().connect([this] { requestDismiss(); });
  footer->append(cancel);
  auto* space = Gtk::make_managed<Gtk::Box>();
  space->set_hexpand(true);
  footer->append(*space);
  save.set_name("userAgent.save");
  save.add_css_class("suggested-action");
  save.signal_clicked().connect([this] { requestSave(); });
  footer->append(save);
  card.append(*footer);

  closeOnBackdropClick(panelLayer, *this, [this] { requestDismiss(); });
  addWindowKey(*this, GDK_KEY_Escape, [this] {
    requestDismiss();
    return true;
  });
  // Return in the editor is a line break, elsewhere Save.
  for (guint key : {GDK_KEY_Return, GDK_KEY_KP_Enter})
    addWindowKey(*this, key, [this] {
      if (textView.has_focus()) return false;
      requestSave();
      return true;
    });
}

// Setting the button active fires its toggled signal at once, which calls back into this method
// with the same mode. By then the button is active, so the nested call goes straight to refresh
// and the recursion ends there.
void TalvoUserAgentView::selectMode(UserAgentMode mode) {
  editedMode = mode;
  if (!modeButton(mode).get_active()) modeButton(mode).set_active(true);
  refresh();
}

void TalvoUserAgentView::requestSave() {
  const std::string text = customValue();
  // Checked again although the button is disabled for such input, because the Return key and
  // outside callers get here without the button.
  if (!canSaveUserAgent(editedMode, text)) return;
  // The handler is copied and called last, so it stays valid even if the call leads to this view
  // being destroyed.
  if (auto handler = saveHandler) handler(editedMode, std::string(ostrel::text::trimmingWhiteSpace(text)));
}

void TalvoUserAgentView::requestDismiss() {
  if (auto close = dismiss) close();
}

// Can run any number of times with the same result. It also brings the mode button in line with
// editedMode, which is how the initial mode gets its button pressed.
void TalvoUserAgentView::refresh() {
  if (!modeButton(editedMode).get_active()) modeButton(editedMode).set_active(true);
  const bool custom = editedMode == UserAgentMode::custom;
  editorFrame.set_visible(custom);
  value.set_visible(!custom);
  value.set_text(UserAgentSettings::displayedUserAgent(editedMode, customValue()));
  hint.set_text(AppLanguage::localized(custom ? "userAgent.customHint" : "userAgent.currentValue"));
  save.set_sensitive(canSaveUserAgent(editedMode, customValue()));
}

void TalvoUserAgentView::applyTexts() {
  title.set_text(AppLanguage::localized("userAgent.title"));
  setAccessibleLabel(close, AppLanguage::localized("userAgent.close"));
  palvik::setTooltip(close, AppLanguage::localized("userAgent.close"));
  siteCaption.set_text(AppLanguage::localized("userAgent.currentDomain"));
  for (const auto mode : allUserAgentModes) modeButton(mode).set_label(AppLanguage::localized(titleKey(mode)));
  setAccessibleLabel(modePicker, AppLanguage::localized("userAgent.title"));
  setAccessibleLabel(textView, AppLanguage::localized("userAgent.customHint"));
  setAccessibleLabel(value, AppLanguage::localized("userAgent.currentValue"));
  cancel.set_label(AppLanguage::localized("common.cancel"));
  save.set_label(AppLanguage::localized("common.save"));
  palvik::setTooltip(save, AppLanguage::localized("userAgent.saveHint"));
  // The hint is localized in refresh, so a language change has to end there too.
  refresh();
}

void TalvoUserAgentView::applyScheme() {
  const bool dark = palvik::ColorSchemeMonitor::shared().current() == palvik::ColorScheme::dark;
  panelLayer.setBackdrop(palvik::Rgba{0, 0, 0, dark ? darkBackdrop : lightBackdrop});
}
