/*
 * Provides pieces for the AI views: a size rule, the message bubble, a layer that reports presses
 * beside its panel and a confirmation card. The bubble gathers its words in `whole` and spreads
 * them over `parts`, where text blocks alternate with program lines, beginning and ending with a
 * text block. Whatever adds content ends in showUpTo, which reveals bytes up to shownLimit, and
 * showMore raises that limit. Offsets and limits count bytes of UTF-8, not characters.
 */
#include "ai/views/TalvoAICenterParts.h"

#include <algorithm>

#include "app/icons/SystemSymbol.h"
#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"
#include "runtime/MainLoop.h"

namespace {

constexpr int bubbleSpacing = 4;
constexpr int cardWidth = 420;

} // namespace

// The margin counts on both sides. With margins of 20, a maximum of 800 by 600 and an area of 1000
// by 500, the result is 800 by 460; a tiny area gives 0, not a negative size.
PanelSize talvoAIPanelSize(int areaWidth, int areaHeight, PanelSize maximum, PanelSize margin) {
  return PanelSize{std::clamp(areaWidth - 2 * margin.width, 0, maximum.width),
                   std::clamp(areaHeight - 2 * margin.height, 0, maximum.height)};
}

TalvoAIMessageBubble::TalvoAIMessageBubble(const TalvoAIMessage& message, const std::vector<TalvoAIProgramLine>& lines)
    : Gtk::Box(Gtk::Orientation::VERTICAL, bubbleSpacing), id(message.id), role(message.role) {
  const bool isUser = role == TalvoAIMessage::Role::user;
  add_css_class("ai-bubble");
  add_css_class(isUser ? "ai-bubble-user" : "ai-bubble-assistant");
  set_name(isUser ? "ai.message.user" : "ai.message.assistant");
  set_hexpand(true);
  roleLabel.add_css_class(isUser ? "ai-role-user" : "ai-role-assistant");
  roleLabel.set_halign(isUser ? Gtk::Align::END : Gtk::Align::START);
  more.set_name("ai.message.showMore");
  more.set_halign(isUser ? Gtk::Align::END : Gtk::Align::START);
  more.add_css_class("flat");
  more.set_visible(false);
  more.signal_clicked().connect([this] { showMore(); });
  Gtk::Box::append(roleLabel);
  Gtk::Box::append(more);
  // Needed before any text or program line is added: both rely on `parts` having a last entry.
  addTextBlock();
  std::size_t at = 0;
  for (const auto& line : lines) {
    // Clamping keeps the offsets rising and inside the content, so substr cannot throw. With 10
    // bytes and lines at 4 and 20, the bubble gets bytes 0 to 4, a line, bytes 4 to 10 and the
    // second line.
    const auto end = std::clamp(line.at, at, message.content.size());
    appendText(message.content.substr(at, end - at));
    appendProgramLine(line.text);
    at = end;
  }
  appendText(message.content.substr(std::min(at, message.content.size())));
  applyTexts();
}

void TalvoAIMessageBubble::addTextBlock() {
  const bool isUser = role == TalvoAIMessage::Role::user;
  auto* content = Gtk::make_managed<Gtk::TextView>();
  content->set_editable(false);
  content->set_cursor_visible(false);
  content->set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
  content->set_hexpand(true);
  content->set_justification(isUser ? Gtk::Justification::RIGHT : Gtk::Justification::LEFT);
  content->set_name("ai.message.text");
  // Going after the previous part, or after the role label at first, keeps every block above the
  // Show more button.
  insert_child_after(*content, parts.empty() ? static_cast<Gtk::Widget&>(roleLabel) : *parts.back().row);
  // The new block starts where the words so far end, which also fixes the end of the text block
  // before it.
  parts.push_back({whole.size(), content, nullptr, content, 0});
}

// Only the last block can grow, since earlier ones end where the next part starts.
void TalvoAIMessageBubble::appendText(const std::string& piece) {
  whole += piece;
  showUpTo(shownLimit);
}

void TalvoAIMessageBubble::appendProgramLine(const std::string& line) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
  row->add_css_class("ai-program-line");
  row->set_name("ai.message.programLine");
  auto& icon = makeSymbolImage(SystemSymbol::settings, 14);
  icon.set_valign(Gtk::Align::START);
  auto* label = Gtk::make_managed<Gtk::Label>(line);
  label->set_name("ai.message.programText");
  label->set_wrap(true);
  label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  label->set_xalign(0);
  label->set_hexpand(true);
  label->set_selectable(true);
  // Shown as it is: no markup of any kind.
  label->set_use_markup(false);
  row->append(icon);
  row->append(*label);
  insert_child_after(*row, *parts.back().row);
  // A program line adds nothing to `whole`; it only records the offset at which it stands. The
  // fresh text block after it takes the words that follow.
  parts.push_back({whole.size(), nullptr, label, row, 0});
  addTextBlock();
  showUpTo(shownLimit);
}

void TalvoAIMessageBubble::showMore() {
  shownLimit += shownStep;
  showUpTo(shownLimit);
}

void TalvoAIMessageBubble::showUpTo(std::size_t limit) {
  std::size_t shownBytes = 0;
  for (std::size_t index = 0; index < parts.size(); ++index) {
    auto& part = parts[index];
    if (part.line) {
      // A line shows once every word before it does.
      part.row->set_visible(part.start <= limit);
      continue;
    }
    // A block runs to the start of the next part, or to the end of the text if it is the last.
    const auto blockEnd = index + 1 < parts.size() ? parts[index + 1].start : whole.size();
    std::size_t end = std::clamp(limit, part.start, blockEnd);
    // Never into the middle of a character.
    while (end < blockEnd && end > part.start + part.shown && (static_cast<unsigned char>(whole[end]) & 0xC0) == 0x80)
      --end;
    // Only the newly revealed bytes are inserted, so text already on screen is not rebuilt. If the
    // limit falls on the second byte of a two-byte character, the loop above has stepped back and
    // the character waits for a higher limit.
    if (end > part.start + part.shown) {
      auto buffer = part.text->get_buffer();
      buffer->insert(buffer->end(), whole.data() + part.start + part.shown, whole.data() + end);
      part.shown = end - part.start;
    }
    // A block with no words yet takes no room, unless it is the bubble's only one.
    part.row->set_visible(part.shown > 0 || parts.size() == 1);
    shownBytes += part.shown;
  }
  // A line still hidden starts beyond the limit, so there are hidden words before it as well and
  // this test covers both.
  more.set_visible(shownBytes < whole.size());
}

// Returns the words on screen, without program lines and without text still held back by the
// limit.
std::string TalvoAIMessageBubble::text() const {
  std::string shown;
  for (const auto& part : parts)
    if (part.text) shown += part.text->get_buffer()->get_text().raw();
  return shown;
}

std::vector<std::string> TalvoAIMessageBubble::programLines() const {
  std::vector<std::string> lines;
  for (const auto& part : parts)
    if (part.line) lines.push_back(part.line->get_text().raw());
  return lines;
}

void TalvoAIMessageBubble::applyTexts() {
  more.set_label(AppLanguage::localized("ai.chat.showMore"));
  roleLabel.set_text(role == TalvoAIMessage::Role::user ? AppLanguage::localized("ai.you")
                                                         : AppLanguage::localized("AI"));
}

TalvoAILayer::TalvoAILayer(Gtk::Widget& panel, SizeRule sizeRule, double backdropOpacity,
                           std::function<void()> pressed)
    : PanelLayer(panel, std::move(sizeRule), palvik::Rgba{0, 0, 0, backdropOpacity}),
      backdropPressed(std::move(pressed)) {
  // Without a callback no gesture is added, and presses are left to the base layer.
  if (!backdropPressed) return;
  // Capture: this runs before the layer's own press handling, which claims backdrop presses.
  auto click = Gtk::GestureClick::create();
  click->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  click->signal_released().connect([this](int, double x, double y) {
    if (isOnPanel(x, y)) return;
    // Runs after the click is over, because the callback may remove this layer; track_obj drops
    // the call if the layer has gone by then.
    Glib::signal_idle().connect_once(sigc::track_obj(
        [this] {
          // Calls a copy, so the function stays alive even if it destroys the layer that holds the
          // original.
          if (auto pressed = backdropPressed) pressed();
        },
        *this));
  });
  add_controller(click);
}

// Both actions run directly inside the click, without a delay or a check for an empty function, so
// callers must supply both. No texts are set here; setTexts has to follow.
TalvoAIConfirmCard::TalvoAIConfirmCard(std::string name, std::function<void()> confirmAction,
                                       std::function<void()> cancelAction)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 12) {
  property_accessible_role() = Gtk::Accessible::Role::DIALOG;
  setAccessibleModal(*this, true);
  set_name(name);
  add_css_class("ai-panel");
  set_size_request(cardWidth, -1);
  set_margin(0);
  title.add_css_class("ai-detail-title");
  title.set_wrap(true);
  title.set_margin_top(22);
  title.set_margin_start(22);
  title.set_margin_end(22);
  message.add_css_class("ai-muted");
  message.set_wrap(true);
  message.set_margin_start(22);
  message.set_margin_end(22);
  buttons.set_homogeneous(true);
  buttons.set_margin(22);
  confirm.add_css_class("ai-destructive");
  confirm.set_name(name + ".confirm");
  cancel.set_name(name + ".cancel");
  confirm.signal_clicked().connect([confirmAction = std::move(confirmAction)] { confirmAction(); });
  cancel.signal_clicked().connect([cancelAction = std::move(cancelAction)] { cancelAction(); });
  buttons.append(cancel);
  buttons.append(confirm);
  append(title);
  append(message);
  append(buttons);
}

void TalvoAIConfirmCard::setTexts(const std::string& titleText, const std::string& messageText,
                                  const std::string& confirmText, const std::string& cancelText) {
  title.set_text(titleText);
  message.set_text(messageText);
  // A hidden label takes no room, so a question without a message leaves no gap between title and
  // buttons.
  message.set_visible(!messageText.empty());
  confirm.set_label(confirmText);
  cancel.set_label(cancelText);
  setAccessibleLabel(*this, titleText);
}
