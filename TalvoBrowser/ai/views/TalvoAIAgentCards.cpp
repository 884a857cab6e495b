/*
 * Draws three cards from the AI center model: the page remix, the site script question and the
 * question before another agent action. Each constructor builds its widgets once, connects the
 * buttons to the model and ends with refresh, which reads the model again and hides the card when
 * there is nothing to show. The cards keep no copy of the model's state and connect to no change
 * signal here, so refresh has to be called after the model or the language changes. They hold the
 * model by reference, so it must outlive them.
 */
#include "ai/views/TalvoAIAgentCards.h"

#include <fmt/format.h>
#include <functional>

#include "language/AppLanguage.h"
#include "palvik/PalvikStyle.h"
#include "palvik/TalvoPalette.h"

namespace {

constexpr int cardPadding = 14;
constexpr int cardSpacing = 10;
constexpr int scriptHeight = 160;
constexpr int cssHeight = 96;

// Code shown read-only, in full, in a scrolled box.
void setUpCode(Gtk::ScrolledWindow& scroller, Gtk::TextView& code, const char* name, int height) {
  // Only editing and the cursor are turned off; the text can still be selected and copied.
  code.set_name(name);
  code.set_editable(false);
  code.set_cursor_visible(false);
  code.set_monospace(true);
  code.set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
  code.set_left_margin(8);
  code.set_right_margin(8);
  code.set_top_margin(8);
  code.set_bottom_margin(8);
  // Long lines wrap and the box never scrolls sideways, so no part of the code is hidden beyond
  // the right edge. The height is a minimum for the visible area; longer code scrolls vertically.
  scroller.set_child(code);
  scroller.set_min_content_height(height);
  scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
}

// Each palette colour is resolved for the given scheme before it goes into the text, and doubled
// braces become single CSS braces. The last rules style the ai-program-line rows that
// TalvoAIMessageBubble builds, so a change of that class name has to be made in both places.
std::string agentCardCss(palvik::ColorScheme scheme) {
  auto color = [scheme](const PaletteColor& palette) { return palette.resolved(scheme).css(); };
  return fmt::format(
      ".ai-agent-card {{ background-color: {control}; color: {text}; border: 1px solid {controlBorder}; "
      "border-radius: 18px; }}\n"
      ".ai-agent-card label.ai-agent-title {{ font-size: 17px; font-weight: 900; color: {text}; }}\n"
      ".ai-agent-card label.ai-agent-summary {{ font-size: 14px; color: {muted}; }}\n"
      ".ai-agent-card label.ai-agent-note {{ font-size: 12px; font-weight: 600; color: {muted}; }}\n"
      ".ai-agent-card label.ai-agent-saved {{ font-size: 13px; font-weight: bold; color: #34c759; }}\n"
      ".ai-agent-card button {{ color: {text}; }}\n"
      // The answer the keys act on is ringed, the prominent one too.
      ".ai-agent-card button:focus-visible {{ outline: 2px solid {accent}; outline-offset: 2px; }}\n"
      // White text goes on the fill made for it: the night accent is too light under it.
      ".ai-agent-card button.ai-agent-prominent {{ background-color: {accentFill}; background-image: none; "
      "color: white; border: none; }}\n"
      ".ai-agent-card textview, .ai-agent-card textview > text {{ background-color: {canvas}; color: {text}; "
      "font-family: monospace; font-size: 12px; }}\n"
      // The program's own lines in an answer: a style the model's words never take.
      ".ai-bubble box.ai-program-line {{ background-color: alpha({accent}, 0.10); border-left: 3px solid {accent}; "
      "border-radius: 6px; padding: 4px 8px; }}\n"
      ".ai-bubble box.ai-program-line label {{ font-size: 12px; font-weight: 600; color: {muted}; }}\n"
      ".ai-bubble box.ai-program-line image {{ color: {accent}; }}\n"
      "",
      fmt::arg("control", color(TalvoPalette::control)), fmt::arg("controlBorder", color(TalvoPalette::controlBorder)),
      fmt::arg("text", color(TalvoPalette::text)), fmt::arg("muted", color(TalvoPalette::mutedText)),
      fmt::arg("accent", color(TalvoPalette::accent)), fmt::arg("accentFill", color(TalvoPalette::accentFill)),
      fmt::arg("canvas", color(TalvoPalette::canvas)));
}

// The name and the CSS class go on the outer box, so background and border enclose the padding
// that padded() adds inside.
void setUpCard(Gtk::Box& card, const char* name) {
  card.set_name(name);
  card.add_css_class("ai-agent-card");
  card.set_spacing(cardSpacing);
  card.set_margin_top(4);
  card.set_hexpand(true);
}

void setUpLabel(Gtk::Label& label, const char* cssClass) {
  label.add_css_class(cssClass);
  // Wrapping falls back to breaking inside a word, so a long address or identifier cannot force
  // the card wider.
  label.set_wrap(true);
  label.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  label.set_xalign(0);
  label.set_halign(Gtk::Align::FILL);
}

// The card's content sits inside its padding.
Gtk::Box& padded(Gtk::Box& card) {
  // The box is managed, so the card owns it and the returned reference is good for as long as the
  // card keeps it.
  auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, cardSpacing);
  inner->set_margin(cardPadding);
  card.append(*inner);
  return *inner;
}

// Why the agent asks: the site whose page it read, in this request or earlier in the chat.
std::string readSiteText(const std::string& site, bool earlier) {
  return AppLanguage::localized(earlier ? "ai.agent.readEarlier {}" : "ai.agent.readOtherSite {}", site);
}

// Decline, then the prominent Allow; both answer the model's question.
void setUpAnswers(Gtk::Box& buttons, Gtk::Button& allow, Gtk::Button& decline, const std::string& namePrefix,
                  const std::function<void(bool)>& answer) {
  // The names extend the card's prefix: "ai.agent.action" gives "ai.agent.action.allow" and
  // "ai.agent.action.decline".
  allow.set_name(namePrefix + ".allow");
  decline.set_name(namePrefix + ".decline");
  allow.add_css_class("ai-agent-prominent");
  // Each handler holds its own copy of `answer`, so callers can pass a temporary lambda.
  allow.signal_clicked().connect([answer] { answer(true); });
  decline.signal_clicked().connect([answer] { answer(false); });
  // The order of appending is the order on screen and of the Tab key: Decline comes before Allow.
  buttons.append(decline);
  buttons.append(allow);
}

} // namespace

// The card constructors add CSS classes but do not install this sheet, so it has to be called
// separately for the cards to get their look.
void installTalvoAIAgentCardStyle() {
  palvik::installDisplayStyle("talvo-ai-agent-cards", Gdk::Display::get_default(),
                              [](palvik::ColorScheme scheme) { return agentCardCss(scheme); });
}

// Builds the widgets for both states of the card, preview and saved, at once; refresh then only
// switches their visibility. The buttons get their labels there too.
TalvoAIRemixCard::TalvoAIRemixCard(TalvoAICenterModel& m) : Gtk::Box(Gtk::Orientation::VERTICAL, 0), model(m) {
  setUpCard(*this, "ai.remix.card");
  auto& content = padded(*this);
  setUpLabel(title, "ai-agent-title");
  setUpLabel(summary, "ai-agent-summary");
  setUpLabel(note, "ai-agent-note");
  setUpLabel(status, "ai-agent-saved");
  setUpLabel(cssTitle, "ai-agent-note");
  setUpCode(cssScroller, css, "ai.remix.css", cssHeight);
  // Lets the user copy the summary, which is given the patch ID.
  summary.set_selectable(true);
  save.set_name("ai.remix.save");
  undo.set_name("ai.remix.undo");
  clear.set_name("ai.remix.clear");
  openScripts.set_name("ai.remix.openScripts");
  openScripts.add_css_class("ai-agent-prominent");
  openScripts.set_halign(Gtk::Align::START);
  actions.set_halign(Gtk::Align::START);
  for (auto* button : {&save, &undo, &clear}) actions.append(*button);
  save.signal_clicked().connect([this] {
    // `auto` copies the preview, so the argument stays valid even if the model replaces its own
    // while saving. Without a preview the click does nothing.
    if (auto shown = model.remixCard().preview()) model.remixCard().save(*shown);
  });
  undo.signal_clicked().connect([this] {
    // Copied for the same reason as in Save: undoing may change the preview that the model holds.
    if (auto shown = model.remixCard().preview()) model.remixCard().undo(*shown);
  });
  clear.signal_clicked().connect([this] { model.remixCard().clear(); });
  openScripts.signal_clicked().connect([this] { model.openScriptManager(); });
  for (auto* widget : std::initializer_list<Gtk::Widget*>{&title, &summary, &cssTitle, &cssScroller, &openScripts,
                                                          &status, &note, &actions})
    content.append(*widget);
  refresh();
}

void TalvoAIRemixCard::refresh() {
  const auto& preview = model.remixCard().preview();
  // Visibility is settled before the early return, so a card without a preview is hidden and the
  // code below can read the preview freely. Old texts stay in the hidden widgets until the next
  // preview.
  set_visible(preview.has_value());
  if (!preview) return;
  const bool saved = preview->isSaved;
  title.set_text(AppLanguage::localized(saved ? "ai.remix.savedTitle" : "ai.remix.previewTitle"));
  summary.set_text(
      AppLanguage::localized(saved ? "ai.remix.savedSummary {}" : "ai.remix.previewSummary {}", preview->patchID));
  openScripts.set_label(AppLanguage::localized("ai.remix.openScripts"));
  status.set_text(AppLanguage::localized("ai.remix.savedStatus"));
  note.set_text(
      AppLanguage::localized(preview->persistsForRefresh ? "ai.remix.refreshReplay" : "ai.remix.privateOnly"));
  cssTitle.set_text(AppLanguage::localized("ai.remix.cssTitle"));
  // Setting the text replaces the whole buffer and loses the selection, so it is done only when
  // the CSS differs. raw() makes this a comparison of bytes.
  if (css.get_buffer()->get_text().raw() != preview->css) css.get_buffer()->set_text(preview->css);
  save.set_label(AppLanguage::localized("ai.remix.save"));
  undo.set_label(AppLanguage::localized("ai.remix.undo"));
  clear.set_label(AppLanguage::localized("ai.remix.clear"));
  // Title and summary show in both states. A saved remix adds the status and the button to the
  // scripts; an unsaved one shows the CSS, the note and the actions instead.
  openScripts.set_visible(saved);
  status.set_visible(saved);
  cssTitle.set_visible(!saved);
  cssScroller.set_visible(!saved);
  note.set_visible(!saved);
  actions.set_visible(!saved);
  // The same flag chose the note above: when it is false, the note uses the privateOnly text and
  // Save is disabled, while Undo and Clear do not depend on it.
  save.set_sensitive(preview->persistsForRefresh);
  // A second tap while one runs would undo or clear what is already going.
  undo.set_sensitive(!model.remixCard().isUndoing());
  clear.set_sensitive(!model.remixCard().isClearing());
}

// Both answers go through one callback that looks up agentQuestions() at the time of the click, so
// the card stores no request of its own.
TalvoAISiteScriptCard::TalvoAISiteScriptCard(TalvoAICenterModel& m)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), model(m) {
  setUpCard(*this, "ai.agent.siteScript.card");
  auto& content = padded(*this);
  setUpLabel(title, "ai-agent-title");
  setUpLabel(message, "ai-agent-summary");
  setUpLabel(scope, "ai-agent-note");
  scope.set_name("ai.agent.siteScript.scope");
  setUpLabel(warning, "ai-agent-note");
  warning.set_name("ai.agent.siteScript.warning");
  setUpCode(scriptScroller, script, "ai.agent.siteScript.code", scriptHeight);
  setUpAnswers(buttons, allow, decline, "ai.agent.siteScript",
               [this](bool yes) { model.agentQuestions().answerSiteScript(yes); });
  // The warning about the site that was read stands above the scope and the code, so it is met
  // before the script and the answers.
  for (auto* widget :
       std::initializer_list<Gtk::Widget*>{&title, &message, &warning, &scope, &scriptScroller, &buttons})
    content.append(*widget);
  refresh();
}

void TalvoAISiteScriptCard::refresh() {
  const auto& request = model.agentQuestions().siteScriptRequest();
  // The card is visible exactly while a request is pending, as of the last refresh; past the
  // return the request can be dereferenced.
  set_visible(request.has_value());
  if (!request) return;
  title.set_text(AppLanguage::localized("ai.agent.siteScript.title"));
  message.set_text(AppLanguage::localized("ai.agent.siteScript.message {}", request->site));
  // The flag picks the wording, with or without subdomains. The scope is filled with siteKey,
  // while the message above names `site`.
  scope.set_text(AppLanguage::localized(request->coversSubdomains ? "ai.agent.siteScript.scope {}"
                                                                  : "ai.agent.siteScript.scopeAddress {}",
                                        request->siteKey));
  // An empty readSite hides the line. Its text is still set, which does no harm while it is
  // hidden.
  warning.set_visible(!request->readSite.empty());
  warning.set_text(readSiteText(request->readSite, request->readEarlier));
  // Empty code is shown as a localized sentence rather than an empty box, so shownScript() returns
  // that sentence in this case.
  const auto shown = request->code.empty() ? AppLanguage::localized("ai.agent.siteScript.clearing") : request->code;
  // An unchanged script is left alone, so a refresh while the user reads does not drop the
  // selection.
  if (script.get_buffer()->get_text().raw() != shown) script.get_buffer()->set_text(shown);
  allow.set_label(AppLanguage::localized("ai.agent.siteScript.allow"));
  decline.set_label(AppLanguage::localized("ai.agent.siteScript.decline"));
}

// Same build as the script question, with one detail box in place of the script and no separate
// lines for scope and warning.
TalvoAIAgentActionCard::TalvoAIAgentActionCard(TalvoAICenterModel& m)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), model(m) {
  setUpCard(*this, "ai.agent.action.card");
  auto& content = padded(*this);
  setUpLabel(title, "ai-agent-title");
  setUpLabel(message, "ai-agent-summary");
  message.set_name("ai.agent.action.message");
  setUpCode(detailScroller, detail, "ai.agent.action.detail", cssHeight);
  setUpAnswers(buttons, allow, decline, "ai.agent.action",
               [this](bool yes) { model.agentQuestions().answerAction(yes); });
  for (auto* widget : std::initializer_list<Gtk::Widget*>{&title, &message, &detailScroller, &buttons})
    content.append(*widget);
  refresh();
}

void TalvoAIAgentActionCard::refresh() {
  const auto& request = model.agentQuestions().actionRequest();
  set_visible(request.has_value());
  if (!request) return;
  // Any kind other than `style` gets the address title, so a new kind needs its own case here.
  const bool style = request->kind == TalvoAgentActionRequest::Kind::style;
  title.set_text(AppLanguage::localized(style ? "ai.agent.action.styleTitle" : "ai.agent.action.addressTitle"));
  // The message is always visible, so without a site that was read it falls back to a general
  // text, where the script card hides its warning line.
  message.set_text(request->readSite.empty() ? AppLanguage::localized("ai.agent.action.asks")
                                             : readSiteText(request->readSite, request->readEarlier));
  if (detail.get_buffer()->get_text().raw() != request->detail) detail.get_buffer()->set_text(request->detail);
  // The answers share their text keys with the script question, so changing those strings changes
  // both cards.
  allow.set_label(AppLanguage::localized("ai.agent.siteScript.allow"));
  decline.set_label(AppLanguage::localized("ai.agent.siteScript.decline"));
}
