/*
 * Builds the page once and afterwards only refreshes it: update puts in the switch states and the
 * site, applyTexts the words, setAccessibilityTextSize the line limits. Clicks go the other way,
 * through the AdBlockPageRequests owner, which is kept by reference and must outlive the page. The
 * page stores neither the selection nor the scope. An overlay holds the column of header and
 * scrolling content, with the close button floating above it.
 */
#include "contentblocking/screen/AdBlockSettingsPage.h"

#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"
#include "palvik/Tooltip.h"

namespace {

constexpr int rowMinimumHeight = 58;
// The same 48 as the button's min-width and min-height in the style sheet; change both together.
constexpr int closeButtonSize = 48;
constexpr int closeButtonTop = 13;
constexpr int closeButtonTrailing = 16;
constexpr int pageSides = 18;
constexpr int pageTop = 22;
constexpr int pageBottom = 28;
// The chevron is a fixed character, not a translated text.
constexpr const char* chevron = "\u203A";

// GTK heeds the line count only for a label that both wraps and ellipsizes. With 1 the wrapping is
// off and the text is cut with an ellipsis on its single line; with 2 it wraps and is cut at the
// end of the second.
void setLineLimit(Gtk::Label& label, int lines) {
  label.set_wrap(lines > 1);
  label.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  label.set_lines(lines);
  label.set_ellipsize(Pango::EllipsizeMode::END);
}

} // namespace

AdBlockSettingsPage::AdBlockSettingsPage(const AdBlockSelection& selection, const std::optional<AdBlockScope>& scope,
                                         AdBlockPageRequests& owner)
    : Gtk::Box(Gtk::Orientation::VERTICAL), requests(owner),
      header_(std::string(l10nKey("adBlock.title")), std::nullopt),
      enabledLabel(l10nKey("adBlock.title"), l10nKey("adBlock.enabledNote")),
      enabledSwitch(selection.isEnabled, true, [this](bool value) { requests.setEnabled(value); }),
      builtInLabel(l10nKey("adBlock.builtIn"), l10nKey("adBlock.builtInNote")),
      builtInSwitch(selection.usesBuiltInRules, true, [this](bool value) { requests.setBuiltInEnabled(value); }),
      customRulesLabel(l10nKey("adBlock.customRules"), l10nKey("adBlock.customRulesNote")),
      subscriptionsLabel(l10nKey("adBlock.subscriptions"), l10nKey("adBlock.subscriptionsNote")) {
  set_vexpand(true);
  append(frame);
  frame.set_vexpand(true);
  frame.set_child(column);
  column.append(header_);
  // No sideways scrolling: the content has to fit the width, so long texts must wrap or be
  // ellipsized.
  scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  // With overlay scrolling off, the scrollbar gets its own space instead of lying over the edge of
  // the rows.
  scroller.set_overlay_scrolling(false);
  scroller.set_vexpand(true);
  scroller.set_child(content);
  column.append(scroller);
  content.set_margin_start(pageSides);
  content.set_margin_end(pageSides);
  content.set_margin_top(pageTop);
  content.set_margin_bottom(pageBottom);

  // The current site: plain labels (a domain or address is never markup).
  siteCard.add_css_class("talvo-adblock-card");
  siteCard.add_css_class("talvo-adblock-site");
  siteCaption.add_css_class("talvo-adblock-caption");
  siteCaption.set_xalign(0);
  siteDomain.add_css_class("talvo-adblock-domain");
  siteDomain.set_name("ad-block-site-domain");
  siteDomain.set_xalign(0);
  siteDomain.set_wrap(true);
  siteDomain.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  siteDomain.set_use_markup(false);
  siteURL.add_css_class("talvo-adblock-url");
  siteURL.set_name("ad-block-site-url");
  siteURL.set_xalign(0);
  siteURL.set_single_line_mode(true);
  siteURL.set_ellipsize(Pango::EllipsizeMode::END);
  siteURL.set_use_markup(false);
  siteCard.append(siteCaption);
  siteCard.append(siteDomain);
  siteCard.append(siteURL);
  content.append(siteCard);

  enabledSwitch.set_name("ad-block-enabled-switch");
  builtInSwitch.set_name("ad-block-built-in-switch");
  buildRow(enabledRow, enabledLabel, enabledSwitch);
  enabledRow.add_css_class("talvo-adblock-card");
  content.append(enabledRow);
  buildRow(builtInRow, builtInLabel, builtInSwitch);
  builtInRow.add_css_class("talvo-adblock-card");
  content.append(builtInRow);

  // Makes a whole row one button: the row box with label and chevron becomes the button's child,
  // so a click anywhere on it runs the action.
  auto linkRow = [this](Gtk::Button& button, Gtk::Box& row, RowLabel& label, Gtk::Label& chevronLabel, const char* name,
                        const std::function<void()>& action) {
    chevronLabel.set_text(chevron);
    chevronLabel.add_css_class("talvo-adblock-chevron");
    chevronLabel.set_valign(Gtk::Align::CENTER);
    buildRow(row, label, chevronLabel);
    button.set_child(row);
    button.add_css_class("talvo-adblock-card");
    button.set_name(name);
    button.signal_clicked().connect(action);
    content.append(button);
  };
  linkRow(customRulesButton, customRulesRow, customRulesLabel, customRulesChevron, "ad-block-custom-rules-row",
          [this] { requests.openCustomRules(); });
  linkRow(subscriptionsButton, subscriptionsRow, subscriptionsLabel, subscriptionsChevron, "ad-block-subscriptions-row",
          [this] { requests.showSubscriptions(); });

  closeIcon.add_css_class("talvo-adblock-close-icon");
  closeIcon.set_halign(Gtk::Align::CENTER);
  closeIcon.set_valign(Gtk::Align::CENTER);
  closeButton.set_child(closeIcon);
  closeButton.add_css_class("talvo-adblock-close");
  closeButton.set_name("ad-block-close");
  closeButton.set_size_request(closeButtonSize, closeButtonSize);
  closeButton.set_halign(Gtk::Align::END);
  closeButton.set_valign(Gtk::Align::START);
  closeButton.set_margin_top(closeButtonTop);
  closeButton.set_margin_end(closeButtonTrailing);
  closeButton.signal_clicked().connect([this] { requests.dismiss(); });
  // Added as an overlay child, so it stays put while the content scrolls and takes no room from
  // the header.
  frame.add_overlay(closeButton);

  setAccessibilityTextSize(false);
  update(selection, scope);
  applyTexts();
}

AdBlockSettingsPage::~AdBlockSettingsPage() = default;

// Call it once per row: it appends the widgets to their boxes, and a widget can have only one
// parent.
void AdBlockSettingsPage::buildRow(Gtk::Box& row, RowLabel& label, Gtk::Widget& trailing) {
  row.add_css_class("talvo-adblock-row");
  row.set_size_request(-1, rowMinimumHeight);
  label.title.add_css_class("talvo-adblock-row-title");
  label.title.set_xalign(0);
  label.note.add_css_class("talvo-adblock-row-note");
  label.note.set_xalign(0);
  label.column.set_hexpand(true);
  label.column.set_valign(Gtk::Align::CENTER);
  label.column.append(label.title);
  label.column.append(label.note);
  row.append(label.column);
  row.append(trailing);
}

void AdBlockSettingsPage::update(const AdBlockSelection& selection, const std::optional<AdBlockScope>& scope) {
  enabledSwitch.setOn(selection.isEnabled);
  builtInSwitch.setOn(selection.usesBuiltInRules);
  showScope(scope);
}

// Without a scope the card is hidden and gives up its space; the labels keep their last text,
// which is unseen until a new scope overwrites it.
void AdBlockSettingsPage::showScope(const std::optional<AdBlockScope>& scope) {
  siteCard.set_visible(scope.has_value());
  if (!scope) return;
  siteDomain.set_text(scope->domain);
  siteURL.set_text(scope->url.string());
}

void AdBlockSettingsPage::applyTexts() {
  header_.applyTexts();
  for (RowLabel* label : {&enabledLabel, &builtInLabel, &customRulesLabel, &subscriptionsLabel}) {
    label->title.set_text(AppLanguage::localized(label->titleKey));
    label->note.set_text(AppLanguage::localized(label->noteKey));
  }
  // Read back from the titles, so these two lines must come after the loop that sets them.
  enabledSwitch.setAccessibleTitle(enabledLabel.title.get_text());
  builtInSwitch.setAccessibleTitle(builtInLabel.title.get_text());
  siteCaption.set_text(AppLanguage::localized("adBlock.currentDomain"));
  // The close button shows only an icon, so its name has to come from the accessible label and the
  // tooltip.
  const std::string close = AppLanguage::localized("common.close");
  setAccessibleLabel(closeButton, close);
  palvik::setTooltip(closeButton, close);
}

// A further row has to join this list and the one in applyTexts, or it gets no line limits and no
// words.
void AdBlockSettingsPage::setAccessibilityTextSize(bool large) {
  for (RowLabel* label : {&enabledLabel, &builtInLabel, &customRulesLabel, &subscriptionsLabel}) {
    setLineLimit(label->title, large ? 2 : 1);
    setLineLimit(label->note, large ? 3 : 1);
  }
}
