/*
 * Shows a form whose text becomes a mailto link for the desktop to open. The constructor builds
 * the widgets once; texts and colours are then refilled separately, on a language change and
 * through setColorScheme. Sending goes from the editor text through feedbackMailtoURL to openURL,
 * and both a link that cannot be built and a refused link end in the same temporary notice. The
 * address is fixed when the view is created and is used for the link, the hint and the notice.
 */
#include "app/panels/TalvoFeedbackView.h"

#include "app/style/KeyShortcuts.h"

#include <fmt/format.h>

#include "app/style/Accessibility.h"
#include "app/style/WidgetCss.h"
#include "export/HiddenScrollContentBackground.h"
#include "language/AppLanguage.h"
#include "palvik/TalvoPalette.h"
#include "palvik/Tooltip.h"
#include "runtime/UserDefaults.h"

// Keeps 18 pixels free on each side until the cap is reached, and never goes below zero. With no
// insets, an area of 1000 × 500 gives 620 × 464, and one of 30 × 30 gives 0 × 0.
PanelSize feedbackPanelSize(int areaWidth, int areaHeight, int topInset, int bottomInset) {
  return PanelSize{std::max(0, std::min(areaWidth - 36, 620)),
                   std::max(0, std::min(areaHeight - topInset - bottomInset - 36, 560))};
}

namespace {

// Keeps letters, digits and the four marks below, and writes each other byte as % and two hex
// digits. A space becomes %20, a line break %0A, and "é" in UTF-8 becomes %C3%A9. A plus sign is
// encoded too, and never stands for a space, since mail links take it literally.
std::string encodeQueryComponent(std::string_view text) {
  std::string out;
  // Read as unsigned, so bytes from 0x80 up format as two digits and not as negative numbers.
  for (unsigned char c : text) {
    if (g_ascii_isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

// More lenient than encodeQueryComponent, so that "@" and other marks usual in addresses stay
// readable. "?", "&", "%" and "#" are still encoded: otherwise an address could start the query
// early or add fields to it. For example "a?b@c" becomes "a%3Fb@c".
std::string encodeAddress(std::string_view address) {
  std::string out;
  for (unsigned char c : address) {
    if (g_ascii_isalnum(c) || std::string_view("-._~!$'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

} // namespace

std::optional<std::string> feedbackMailtoURL(std::string_view address, std::string_view subject, std::string_view body) {
  if (address.empty()) return std::nullopt;
  // Covers the space, tabs, line breaks and the other ASCII control characters, with 0x7F as the
  // last one. Bytes of non-ASCII letters pass here and are percent-encoded later.
  for (unsigned char c : address) {
    if (c <= 0x20 || c == 0x7F) return std::nullopt;
  }
  return fmt::format("mailto:{}?subject={}&body={}", encodeAddress(address), encodeQueryComponent(subject),
                     encodeQueryComponent(body));
}

// Reads the setting on each call. An open view keeps the address it was constructed with, so a
// changed setting shows up only in a view created afterwards.
std::string TalvoFeedbackView::configuredAddress() {
  return runtime::UserDefaults::standard().stringValue(feedbackAddressKey, std::string(defaultFeedbackAddress));
}

// The size rule is wrapped in a lambda because default arguments are lost when a function is
// stored in a std::function, and the layer passes just two sizes. The layer keeps a reference to
// panelOverlay and unparents it on destruction, so panelOverlay must stay declared before
// panelLayer.
TalvoFeedbackView::TalvoFeedbackView(std::function<void()> dismissAction, std::string feedbackAddress,
                                     palvik::ColorScheme colorScheme, OpenURLAction open)
    : dismiss(std::move(dismissAction)), address(std::move(feedbackAddress)), scheme(colorScheme),
      openURL(std::move(open)), panelLayer(panelOverlay, [](int w, int h) { return feedbackPanelSize(w, h); },
                                           palvik::Rgba{0, 0, 0, 0.3}) {
  set_hexpand(true);
  set_vexpand(true);
  append(panelLayer);

  // The notice is an overlay child, so showing it covers part of the form instead of pushing the
  // content around.
  panelOverlay.set_child(panel);
  panelOverlay.add_overlay(noticeRevealer);
  panel.add_css_class("talvo-feedback-panel");
  setAccessibleModal(panel, true);

  header.set_margin_start(22);
  header.set_margin_end(22);
  header.set_margin_top(20);
  header.set_margin_bottom(20);
  title.add_css_class("title-2");
  title.add_css_class("talvo-feedback-text");
  title.set_hexpand(true);
  title.set_xalign(0);
  title.set_wrap(true);
  close.set_child(closeIcon);
  closeIcon.set_halign(Gtk::Align::CENTER);
  closeIcon.set_valign(Gtk::Align::CENTER);
  close.set_size_request(32, 32);
  close.set_valign(Gtk::Align::START);
  close.add_css_class("talvo-feedback-close");
  close.set_name("feedback.close");
  close.signal_clicked().connect([this] { dismiss(); });
  header.append(title);
  header.append(close);
  panel.append(header);
  auto* divider = Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL);
  divider->add_css_class("talvo-feedback-divider");
  panel.append(*divider);

  // No horizontal scrolling: the labels have to wrap to the panel's width, and just the height may
  // overflow.
  body.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  body.set_overlay_scrolling(false);
  body.set_vexpand(true);
  body.set_child(bodyBox);
  panel.append(body);
  bodyBox.set_margin_start(22);
  bodyBox.set_margin_end(22);
  bodyBox.set_margin_top(20);
  bodyBox.set_margin_bottom(20);

  prompt.add_css_class("talvo-feedback-muted");
  prompt.add_css_class("talvo-feedback-prompt");
  prompt.set_wrap(true);
  prompt.set_xalign(0);
  bodyBox.append(prompt);

  editor.set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
  editor.set_pixels_inside_wrap(3);
  editor.set_pixels_below_lines(3);
  editor.set_left_margin(10);
  editor.set_right_margin(10);
  editor.set_top_margin(10);
  editor.set_bottom_margin(10);
  editor.set_name("feedback.input");
  editor.add_css_class("talvo-feedback-text");
  editorScroller.set_child(editor);
  // The -1 leaves the width to the layout. The height is a minimum of 140, and longer messages
  // scroll inside the editor.
  editorScroller.set_size_request(-1, 140);
  editorScroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  editorScroller.set_margin_top(16);
  editorScroller.add_css_class("talvo-feedback-editor");
  // Clips the text to the rounded corners that applyColors gives the editor frame.
  editorScroller.set_overflow(Gtk::Overflow::HIDDEN);
  hiddenScrollContentBackground(editor);
  bodyBox.append(editorScroller);

  hint.set_name("feedback.hint");
  hint.add_css_class("talvo-feedback-muted");
  hint.add_css_class("caption");
  hint.set_wrap(true);
  hint.set_xalign(0);
  hint.set_margin_top(18);
  bodyBox.append(hint);

  sendRow.set_halign(Gtk::Align::CENTER);
  sendRow.append(sendIcon);
  sendLabel.add_css_class("talvo-feedback-send-label");
  sendRow.append(sendLabel);
  send.set_child(sendRow);
  send.set_size_request(-1, 52);
  send.set_margin_top(24);
  send.add_css_class("talvo-feedback-send");
  send.set_name("feedback.send");
  send.signal_clicked().connect([this] { sendFeedback(); });
  bodyBox.append(send);

  notice.set_name("feedback.notice");
  notice.add_css_class("talvo-feedback-notice");
  notice.set_wrap(true);
  notice.set_justify(Gtk::Justification::CENTER);
  notice.set_size_request(-1, 44);
  noticeRevealer.set_child(notice);
  noticeRevealer.set_transition_type(Gtk::RevealerTransitionType::SLIDE_UP);
  noticeRevealer.set_valign(Gtk::Align::END);
  noticeRevealer.set_halign(Gtk::Align::FILL);
  noticeRevealer.set_margin_start(18);
  noticeRevealer.set_margin_end(18);
  noticeRevealer.set_margin_bottom(82);
  // The notice lies over the form, so it must let clicks through to the widgets under it, even
  // while it is shown.
  noticeRevealer.set_can_target(false);
  noticeRevealer.set_reveal_child(false);

  dismissOnEscape(*this, [this] { dismiss(); });

  // The signal reports later changes only, so the first texts and colours are set directly below.
  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  applyTexts();
  applyColors();
}

// Ends the token while the members still exist, because the answer to openURL may come after the
// view is gone.
TalvoFeedbackView::~TalvoFeedbackView() { lifetime.end(); }

void TalvoFeedbackView::applyTexts() {
  title.set_text(AppLanguage::localized("menu.feedback"));
  const std::string closeText = AppLanguage::localized("common.close");
  palvik::setTooltip(close, closeText);
  setAccessibleLabel(close, closeText);
  prompt.set_text(AppLanguage::localized("feedback.prompt"));
  setAccessibleLabel(editor, AppLanguage::localized("feedback.input"));
  hint.set_text(AppLanguage::localized("feedback.emailHint", address));
  sendLabel.set_text(AppLanguage::localized("feedback.send"));
  setAccessibleDescription(send, AppLanguage::localized("feedback.sendHint"));
  notice.set_text(AppLanguage::localized("feedback.noEmail", address));
}

void TalvoFeedbackView::setColorScheme(palvik::ColorScheme next) {
  scheme = next;
  applyColors();
}

// Rebuilds the whole style sheet for the current scheme. It also replaces the backdrop that the
// constructor gave the layer, with 0.34 opacity in dark and 0.30 otherwise.
void TalvoFeedbackView::applyColors() {
  const bool dark = scheme == palvik::ColorScheme::dark;
  const std::string text = dark ? TalvoPalette::text.night.css() : "rgb(13,17,23)";
  const std::string muted = TalvoPalette::mutedText.resolved(scheme).css();
  const std::string control = dark ? TalvoPalette::control.night.css() : "rgb(255,255,255)";
  const palvik::ColorScheme s = scheme;
  panelLayer.setBackdrop(palvik::Rgba{0, 0, 0, dark ? 0.34 : 0.30});
  // Doubled braces are literal braces for fmt. The numbers refer to the argument order at the end
  // of the call, so {4}, the panel border colour, can serve both the frame and the divider;
  // inserting an argument in the middle would shift the colours.
  const std::string css = fmt::format(
      ".talvo-feedback-panel {{ background-color: {3}; border: 0.8px solid {4}; border-radius: 16px; "
      "box-shadow: 0 0 18px rgba(0,0,0,0.25); }}\n"
      ".talvo-feedback-text, .talvo-feedback-text text {{ color: {0}; }}\n"
      ".talvo-feedback-muted {{ color: {1}; }}\n"
      ".talvo-feedback-prompt {{ font-weight: 600; }}\n"
      ".talvo-feedback-divider {{ background-color: {4}; min-height: 1px; }}\n"
      "button.talvo-feedback-close {{ background: {2}; border-radius: 9999px; border: none; box-shadow: none; "
      "padding: 0; min-width: 32px; min-height: 32px; color: {0}; }}\n"
      ".talvo-feedback-editor {{ background-color: {2}; border: 0.8px solid {5}; border-radius: 22px; }}\n"
      "button.talvo-feedback-send {{ background-color: {6}; background-image: none; color: white; border-radius: 24px; border: none; "
      "box-shadow: none; }}\n"
      ".talvo-feedback-send-label {{ color: white; font-weight: 600; }}\n"
      ".talvo-feedback-notice {{ background-color: rgba(0,0,0,0.8); color: white; border-radius: 9999px; "
      "font-weight: 600; padding: 0 18px; }}\n",
      text, muted, control, dark ? "rgb(0,0,0)" : "rgb(255,255,255)", TalvoPalette::panelBorder.resolved(s).css(),
      TalvoPalette::controlBorder.resolved(s).css(), TalvoPalette::accentFill.resolved(s).css());
  applyWidgetCss(*this, css);
  for (Gtk::Widget* widget :
       std::initializer_list<Gtk::Widget*>{&panel, &title, &close, &prompt, &editor, &editorScroller, &hint, &send,
                                           &sendLabel, &notice}) {
    applyWidgetCss(*widget, css);
  }
}

std::string TalvoFeedbackView::feedbackText() const { return editor.get_buffer()->get_text(); }

void TalvoFeedbackView::setFeedbackText(const std::string& text) { editor.get_buffer()->set_text(text); }

// The editor keeps its text whatever the outcome, so the user can try again or copy the message
// after a refusal.
void TalvoFeedbackView::sendFeedback() {
  auto url = feedbackMailtoURL(address, AppLanguage::localized("feedback.subject"), feedbackText());
  // There is no link when the address is empty or has forbidden characters, so the desktop is not
  // asked at all.
  if (!url) {
    showNoEmailNotice();
    return;
  }
  // The answer may come later, so the callback is wrapped by the lifetime token before it captures
  // this view.
  openURL(*url, lifetime.guard([this](bool accepted) {
    if (!accepted) showNoEmailNotice();
  }));
}

// Changes the flag and the revealer together. The flag switches at once, while the revealer may
// still be sliding.
void TalvoFeedbackView::setNoticeShown(bool shown) {
  noEmailShown = shown;
  noticeRevealer.set_reveal_child(shown);
}

void TalvoFeedbackView::showNoEmailNotice() {
  setNoticeShown(true);
  // Each call hides the notice 3 seconds after itself; an earlier timer is not cancelled.
  noticeHides.add(runtime::runAfter(noEmailNoticeDuration, [this] { setNoticeShown(false); }));
}
