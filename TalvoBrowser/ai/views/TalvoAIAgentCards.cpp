#include "ai/views/TalvoAIAgentCards.h"

#include <fmt/format.h>

#include "language/AppLanguage.h"
#include "palvik/PalvikStyle.h"
#include "palvik/TalvoPalette.h"

namespace {

constexpr int cardPadding = 14;
constexpr int cardSpacing = 10;
constexpr int scriptHeight = 160;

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
      ".ai-agent-card button.ai-agent-prominent {{ background-color: {accent}; background-image: none; color: white; "
      "border: none; }}\n"
      ".ai-agent-card textview, .ai-agent-card textview > text {{ background-color: {canvas}; color: {text}; "
      "font-family: monospace; font-size: 12px; }}\n"
      "",
      fmt::arg("control", color(TalvoPalette::control)), fmt::arg("controlBorder", color(TalvoPalette::controlBorder)),
      fmt::arg("text", color(TalvoPalette::text)), fmt::arg("muted", color(TalvoPalette::mutedText)),
      fmt::arg("accent", color(TalvoPalette::accent)), fmt::arg("canvas", color(TalvoPalette::canvas)));
}

void setUpCard(Gtk::Box& card, const char* name) {
  card.set_name(name);
  card.add_css_class("ai-agent-card");
  card.set_spacing(cardSpacing);
  card.set_margin_top(4);
  card.set_hexpand(true);
}

void setUpLabel(Gtk::Label& label, const char* cssClass) {
  label.add_css_class(cssClass);
  label.set_wrap(true);
  label.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  label.set_xalign(0);
  label.set_halign(Gtk::Align::FILL);
}

// The card's content sits inside its padding.
Gtk::Box& padded(Gtk::Box& card) {
  auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, cardSpacing);
  inner->set_margin(cardPadding);
  card.append(*inner);
  return *inner;
}

} // namespace

void installTalvoAIAgentCardStyle() {
  palvik::installDisplayStyle("talvo-ai-agent-cards", Gdk::Display::get_default(),
                              [](palvik::ColorScheme scheme) { return agentCardCss(scheme); });
}

TalvoAIRemixCard::TalvoAIRemixCard(TalvoAICenterModel& m) : Gtk::Box(Gtk::Orientation::VERTICAL, 0), model(m) {
  setUpCard(*this, "ai.remix.card");
  auto& content = padded(*this);
  setUpLabel(title, "ai-agent-title");
  setUpLabel(summary, "ai-agent-summary");
  setUpLabel(note, "ai-agent-note");
  setUpLabel(status, "ai-agent-saved");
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
    if (auto shown = model.remixPreview()) model.saveRemix(*shown);
  });
  undo.signal_clicked().connect([this] {
    if (auto shown = model.remixPreview()) model.undoRemix(*shown);
  });
  clear.signal_clicked().connect([this] { model.clearRemix(); });
  openScripts.signal_clicked().connect([this] { model.openScriptManager(); });
  for (auto* widget : std::initializer_list<Gtk::Widget*>{&title, &summary, &openScripts, &status, &note, &actions})
    content.append(*widget);
  refresh();
}

void TalvoAIRemixCard::refresh() {
  const auto& preview = model.remixPreview();
  set_visible(preview.has_value());
  if (!preview) return;
  const bool saved = preview->isSaved;
  title.set_text(AppLanguage::localized(saved ? "ai.remix.savedTitle" : "ai.remix.previewTitle"));
  summary.set_text(AppLanguage::localized(saved ? "ai.remix.savedSummary {}" : "ai.remix.previewSummary {}",
                                          preview->patchID));
  openScripts.set_label(AppLanguage::localized("ai.remix.openScripts"));
  status.set_text(AppLanguage::localized("ai.remix.savedStatus"));
  note.set_text(AppLanguage::localized(preview->persistsForRefresh ? "ai.remix.refreshReplay" : "ai.remix.privateOnly"));
  save.set_label(AppLanguage::localized("ai.remix.save"));
  undo.set_label(AppLanguage::localized("ai.remix.undo"));
  clear.set_label(AppLanguage::localized("ai.remix.clear"));
  openScripts.set_visible(saved);
  status.set_visible(saved);
  note.set_visible(!saved);
  actions.set_visible(!saved);
  save.set_sensitive(preview->persistsForRefresh);
  // A second tap while one runs would undo or clear what is already going.
  undo.set_sensitive(!model.isUndoingRemix());
  clear.set_sensitive(!model.isClearingRemix());
}

TalvoAISiteScriptCard::TalvoAISiteScriptCard(TalvoAICenterModel& m) : Gtk::Box(Gtk::Orientation::VERTICAL, 0), model(m) {
  setUpCard(*this, "ai.agent.siteScript.card");
  auto& content = padded(*this);
  setUpLabel(title, "ai-agent-title");
  setUpLabel(message, "ai-agent-summary");
  script.set_name("ai.agent.siteScript.code");
  script.set_editable(false);
  script.set_monospace(true);
  script.set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
  script.set_left_margin(8);
  script.set_right_margin(8);
  script.set_top_margin(8);
  script.set_bottom_margin(8);
  scriptScroller.set_child(script);
  scriptScroller.set_min_content_height(scriptHeight);
  scriptScroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  allow.set_name("ai.agent.siteScript.allow");
  decline.set_name("ai.agent.siteScript.decline");
  allow.add_css_class("ai-agent-prominent");
  allow.signal_clicked().connect([this] { model.answerSiteScript(true); });
  decline.signal_clicked().connect([this] { model.answerSiteScript(false); });
  buttons.append(decline);
  buttons.append(allow);
  for (auto* widget : std::initializer_list<Gtk::Widget*>{&title, &message, &scriptScroller, &buttons})
    content.append(*widget);
  refresh();
}

void TalvoAISiteScriptCard::refresh() {
  const auto& request = model.siteScriptRequest();
  set_visible(request.has_value());
  if (!request) return;
  title.set_text(AppLanguage::localized("ai.agent.siteScript.title"));
  message.set_text(AppLanguage::localized("ai.agent.siteScript.message {}", request->site));
  script.get_buffer()->set_text(request->code.empty() ? AppLanguage::localized("ai.agent.siteScript.clearing")
                                                      : request->code);
  allow.set_label(AppLanguage::localized("ai.agent.siteScript.allow"));
  decline.set_label(AppLanguage::localized("ai.agent.siteScript.decline"));
}
