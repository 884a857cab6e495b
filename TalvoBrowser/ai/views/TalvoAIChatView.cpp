#include "ai/views/TalvoAIChatView.h"

#include <algorithm>
#include <cmath>

#include "app/icons/SystemSymbol.h"
#include "app/style/Accessibility.h"
#include "app/style/WindowOf.h"
#include "browser-model/UnicodeText.h"
#include "language/AppLanguage.h"
#include "palvik/Tooltip.h"

namespace {

constexpr int listPadding = 18;
constexpr int panelPaddingX = 20;
constexpr int panelPaddingY = 12;
constexpr int composerMinimumHeight = 54;
constexpr int composerMaximumLines = 4;
constexpr int composerLineHeight = 22;
constexpr int sendIconSize = 23;
// A fast stream's pieces reach the bubbles at most this often, so drawing keeps up.
constexpr std::chrono::milliseconds pieceFlushInterval{60};

struct QuickChip {
  std::string_view labelKey;
  std::string_view promptKey;
  bool remix;
  std::string_view name;
};

constexpr QuickChip quickChips[] = {
    {l10nKey("ai.quick.summary"), l10nKey("ai.prompt.summary"), false, "ai.quick.summary"},
    {l10nKey("ai.quick.verify"), l10nKey("ai.prompt.verify"), false, "ai.quick.verify"},
    {l10nKey("ai.quick.rewrite"), l10nKey("ai.remix.startPrompt"), true, "ai.quick.rewrite"},
};

} // namespace

TalvoAIChatView::TalvoAIChatView(TalvoAICenterModel& m)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), model(m), remixCard_(m), siteScriptCard_(m), actionCard_(m) {
  set_name("ai.chat");
  installTalvoAIAgentCardStyle();
  set_vexpand(true);

  emptyText.add_css_class("ai-muted");
  emptyText.set_name("ai.chat.empty");
  emptyText.set_wrap(true);
  emptyText.set_justify(Gtk::Justification::CENTER);
  emptyText.set_margin_start(30);
  emptyText.set_margin_end(30);
  messageList.set_margin(listPadding);
  messageList.set_valign(Gtk::Align::START);
  messageScroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  messageScroller.set_overlay_scrolling(false);
  messageScroller.set_child(messageList);
  messageScroller.set_name("ai.chat.messages");
  messageArea.add(emptyText, "empty");
  messageArea.add(messageScroller, "messages");
  messageArea.set_vexpand(true);
  append(messageArea);
  // A new piece or message keeps the end in view once the list has grown.
  connections.add(messageScroller.get_vadjustment()->signal_changed().connect([this] {
    if (!scrollPending) return;
    auto adjustment = messageScroller.get_vadjustment();
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    scrollPending = false;
  }));
  // The person's own scrolling (wheel, touchpad, scroll bar, touch, keys) leaves
  // a question card where they put it.
  auto wheel = Gtk::EventControllerScroll::create();
  wheel->set_flags(Gtk::EventControllerScroll::Flags::VERTICAL);
  wheel->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  wheel->signal_scroll_begin().connect([this] { stopFollowingQuestion(); });
  wheel->signal_scroll().connect(
      [this](double, double) {
        stopFollowingQuestion();
        return false;
      },
      false);
  messageScroller.add_controller(wheel);
  auto touch = Gtk::GestureDrag::create();
  touch->set_touch_only(true);
  touch->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  touch->signal_drag_begin().connect([this](double, double) { stopFollowingQuestion(); });
  messageScroller.add_controller(touch);
  if (auto* bar = messageScroller.get_vscrollbar()) {
    auto press = Gtk::GestureClick::create();
    press->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    press->signal_pressed().connect([this](int, double, double) { stopFollowingQuestion(); });
    bar->add_controller(press);
  }
  // The scroller is a member: the handler cannot outlive this view.
  g_signal_connect(messageScroller.gobj(), "scroll-child",
                   G_CALLBACK(+[](GtkScrolledWindow*, GtkScrollType, gboolean, gpointer view) {
                     static_cast<TalvoAIChatView*>(view)->stopFollowingQuestion();
                     return FALSE;
                   }),
                   this);
  signal_realize().connect([this] { followLayouts(); });
  signal_unrealize().connect([this] { stopFollowingLayouts(); });

  errorLine.set_name("ai.chat.error");
  errorLine.add_css_class("ai-danger");
  errorLine.set_wrap(true);
  // A service's message may hold long runs without a space: they break anywhere rather than widen the panel.
  errorLine.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
  errorLine.set_xalign(0);
  errorLine.set_margin_start(panelPaddingX);
  errorLine.set_margin_end(panelPaddingX);
  errorLine.set_margin_bottom(6);
  append(errorLine);

  bottom.add_css_class("ai-bottom");
  addressChip.add_css_class("ai-address-chip");
  addressChip.add_css_class("ai-muted");
  addressChip.set_name("ai.chat.address");
  addressChip.set_halign(Gtk::Align::START);
  addressChip.set_single_line_mode(true);
  addressChip.set_ellipsize(Pango::EllipsizeMode::MIDDLE);
  auto* bottomContent = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
  bottomContent->set_margin_start(panelPaddingX);
  bottomContent->set_margin_end(panelPaddingX);
  bottomContent->set_margin_top(panelPaddingY);
  bottomContent->set_margin_bottom(panelPaddingY);
  bottomContent->append(addressChip);
  chipScroller.set_policy(Gtk::PolicyType::AUTOMATIC, Gtk::PolicyType::NEVER);
  chipScroller.set_child(chipRow);
  bottomContent->append(chipScroller);

  composerBox.add_css_class("ai-composer");
  composer.set_name("ai.chat.prompt");
  composer.set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
  composer.set_accepts_tab(false);
  composer.set_top_margin(16);
  composer.set_bottom_margin(16);
  composer.set_left_margin(14);
  composer.set_right_margin(14);
  composerScroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  composerScroller.set_propagate_natural_height(true);
  composerScroller.set_min_content_height(composerMinimumHeight);
  composerScroller.set_max_content_height(composerMinimumHeight + (composerMaximumLines - 1) * composerLineHeight);
  composerScroller.set_child(composer);
  composerScroller.set_hexpand(true);
  composerPlaceholder.add_css_class("ai-muted");
  composerPlaceholder.set_halign(Gtk::Align::START);
  composerPlaceholder.set_valign(Gtk::Align::CENTER);
  composerPlaceholder.set_margin_start(16);
  composerPlaceholder.set_can_target(false);
  composerOverlay.set_child(composerScroller);
  composerOverlay.add_overlay(composerPlaceholder);
  composerOverlay.set_hexpand(true);
  // Enter sends and Shift+Enter adds a line; while an input method composes, Enter is its own.
  auto keys = Gtk::EventControllerKey::create();
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  keys->signal_key_pressed().connect(
      sigc::track_obj(
          [this](guint key, guint, Gdk::ModifierType state) {
            if (key != GDK_KEY_Return && key != GDK_KEY_KP_Enter && key != GDK_KEY_ISO_Enter) return false;
            if (composing || (state & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK) return false;
            if (!model.isResponding()) model.sendOrStop();
            return true;
          },
          *this),
      false);
  composer.add_controller(keys);
  // The composer is a member: the handler cannot outlive this view.
  g_signal_connect(composer.gobj(), "preedit-changed",
                   G_CALLBACK(+[](GtkTextView*, const char* preedit, gpointer view) {
                     static_cast<TalvoAIChatView*>(view)->composing = preedit && *preedit;
                   }),
                   this);
  connections.add(composer.get_buffer()->signal_changed().connect([this] {
    if (syncingPrompt) return;
    model.setPrompt(composer.get_buffer()->get_text().raw());
  }));
  send.set_name("ai.chat.send");
  send.add_css_class("ai-send");
  send.set_child(sendIcon);
  send.set_valign(Gtk::Align::CENTER);
  send.signal_clicked().connect([this] { model.sendOrStop(); });
  composerBox.append(composerOverlay);
  composerBox.append(send);
  bottomContent->append(composerBox);
  bottom.append(*bottomContent);
  append(bottom);

  connections.add(model.stateChanged.connect([this] { refresh(); }));
  connections.add(model.messagesChanged.connect([this] { rebuildMessages(); }));
  connections.add(model.textAppended.connect(
      [this](const foundation::UUID& id, const std::string& piece) { textAppended(id, piece); }));
  connections.add(model.store().signalActionsChanged().connect([this] { refreshChips(); }));
  connections.add(model.programLineAppended.connect([this](const foundation::UUID& id, const TalvoAIProgramLine& line) {
    // The model's words that came before the line stay before it.
    flushPieces();
    if (auto* target = bubble(id)) target->appendProgramLine(line.text);
    scrollToEndOnNextLayout();
  }));
  connections.add(model.agentStateChanged.connect([this] {
    remixCard_.refresh();
    siteScriptCard_.refresh();
    actionCard_.refresh();
    // A question that comes is brought into view; one that goes is not followed.
    const auto& questions = model.agentQuestions();
    Gtk::Widget* asking = questions.siteScriptRequest() ? static_cast<Gtk::Widget*>(&siteScriptCard_)
                          : questions.actionRequest()   ? &actionCard_
                                                        : nullptr;
    if (asking && questions.questionsAsked() != shownQuestions)
      bringIntoView(*asking, asking == &actionCard_ ? actionCard_.safeAnswer() : siteScriptCard_.safeAnswer());
    else if (!asking && model.remixCard().preview())
      scrollToEndOnNextLayout();
    shownQuestions = questions.questionsAsked();
  }));
  rebuildMessages();
  refreshChips();
  applyTexts();
}

TalvoAIChatView::~TalvoAIChatView() { stopFollowingLayouts(); }

TalvoAIMessageBubble* TalvoAIChatView::bubble(const foundation::UUID& id) {
  for (auto& each : bubbles)
    if (each->messageID() == id) return each.get();
  return nullptr;
}

void TalvoAIChatView::scrollToEndOnNextLayout() {
  scrollPending = true;
  messageList.queue_resize();
}

void TalvoAIChatView::bringIntoView(Gtk::Widget& card, Gtk::Widget& safeAnswer) {
  questionCard = &card;
  questionSafeAnswer = &safeAnswer;
  questionFocused = false;
  messageList.queue_resize();
}

void TalvoAIChatView::stopFollowingQuestion() {
  questionRing.reset();
  questionCard = nullptr;
  questionSafeAnswer = nullptr;
  questionFocused = false;
}

// Runs after every layout of the window, when each widget has its final place
// for the adjustment's value: rows above that were measured late, grew or went
// move the card, and it is put back in view before anything is drawn.
void TalvoAIChatView::keepQuestionInView() {
  auto* card = questionCard;
  if (!card) return;
  // Answered: the card went.
  if (!card->get_visible()) return stopFollowingQuestion();
  auto* viewport = messageList.get_parent();
  graphene_rect_t bounds;
  if (!viewport || !card->get_mapped() || card->get_height() <= 0 ||
      !gtk_widget_compute_bounds(card->gobj(), viewport->gobj(), &bounds))
    return;
  if (!questionFocused) {
    // The safe answer, with its ring drawn, so Return or Space answers and Tab
    // goes on to the other; else the card's first control. The viewport's own
    // scroll to the focus is replaced by the value set below.
    questionFocused = true;
    if (!questionSafeAnswer || !questionSafeAnswer->grab_focus()) card->child_focus(Gtk::DirectionType::TAB_FORWARD);
    if (auto* window = windowOf(*card)) {
      window->set_focus_visible(true);
      // GTK hides the ring a few seconds after the last key, and the person may
      // look at the question later: it keeps its ring while it holds the focus.
      questionRing = window->property_focus_visible().signal_changed().connect([this, window] {
        auto* focus = window->get_focus();
        if (questionCard && !window->get_focus_visible() && focus && focus->is_ancestor(*questionCard))
          window->set_focus_visible(true);
      });
    }
  } else if (auto* root = get_root()) {
    // The person moved the focus elsewhere: the view is theirs.
    auto* focus = root->get_focus();
    if (focus && focus != card && !focus->is_ancestor(*card)) return stopFollowingQuestion();
  }
  const auto adjustment = messageScroller.get_vadjustment();
  const double value = adjustment->get_value(), page = adjustment->get_page_size();
  // The card's top in view, and all of it when it fits.
  const double top = bounds.origin.y + value, bottom = top + bounds.size.height;
  // Rows whose text was laid out for another width leave the list measured
  // shorter than it is drawn: it is measured again before the card is placed.
  if (bottom > adjustment->get_upper() + 0.5) {
    messageList.queue_resize();
    return;
  }
  double wanted = value;
  if (bottom > wanted + page) wanted = bottom - page;
  if (top < wanted) wanted = top;
  wanted =
      std::clamp(wanted, adjustment->get_lower(), std::max(adjustment->get_lower(), adjustment->get_upper() - page));
  // Setting the value also ends a scroll animation on its way elsewhere; the
  // window lays out again within this frame.
  if (std::abs(wanted - value) >= 0.5) adjustment->set_value(wanted);
}

void TalvoAIChatView::followLayouts() {
  stopFollowingLayouts();
  auto* clock = gtk_widget_get_frame_clock(GTK_WIDGET(gobj()));
  if (!clock) return;
  layoutClock = GDK_FRAME_CLOCK(g_object_ref(clock));
  // After the window's own handler, which allocates.
  layoutHandler = g_signal_connect_after(layoutClock, "layout", G_CALLBACK(+[](GdkFrameClock*, gpointer view) {
                                           static_cast<TalvoAIChatView*>(view)->keepQuestionInView();
                                         }),
                                         this);
}

void TalvoAIChatView::stopFollowingLayouts() {
  if (!layoutClock) return;
  g_signal_handler_disconnect(layoutClock, layoutHandler);
  g_object_unref(layoutClock);
  layoutClock = nullptr;
  layoutHandler = 0;
}

void TalvoAIChatView::rebuildMessages() {
  flushPieces();
  const auto& messages = model.messages();
  // Bubbles keep their widgets (and selection) when the list only grows or loses one.
  std::vector<std::unique_ptr<TalvoAIMessageBubble>> next;
  for (const auto& message : messages) {
    auto found = std::find_if(bubbles.begin(), bubbles.end(),
                              [&](const auto& each) { return each && each->messageID() == message.id; });
    if (found != bubbles.end()) {
      next.push_back(std::move(*found));
    } else {
      next.push_back(std::make_unique<TalvoAIMessageBubble>(message, model.programLines(message.id)));
    }
  }
  while (auto* child = messageList.get_first_child()) messageList.remove(*child);
  bubbles = std::move(next);
  for (auto& each : bubbles) messageList.append(*each);
  messageList.append(remixCard_);
  messageList.append(siteScriptCard_);
  messageList.append(actionCard_);
  messageArea.set_visible_child(messages.empty() ? "empty" : "messages");
  scrollToEndOnNextLayout();
}

void TalvoAIChatView::textAppended(const foundation::UUID& id, const std::string& piece) {
  pendingPieces.emplace_back(id, piece);
  // The first piece shows at once; those that follow soon after wait for the next turn.
  if (pieceFlush.isActive()) return;
  flushPieces();
  pieceFlush = runtime::runAfter(pieceFlushInterval, [this] { flushPieces(); });
}

void TalvoAIChatView::flushPieces() {
  if (pendingPieces.empty()) return;
  // Pieces of one message go in as one insertion.
  std::vector<std::pair<foundation::UUID, std::string>> joined;
  for (auto& [id, piece] : pendingPieces) {
    if (!joined.empty() && joined.back().first == id)
      joined.back().second += piece;
    else
      joined.emplace_back(id, std::move(piece));
  }
  pendingPieces.clear();
  for (const auto& [id, text] : joined)
    if (auto* target = bubble(id)) target->appendText(text);
  scrollToEndOnNextLayout();
}

void TalvoAIChatView::refresh() {
  // An answer that ended shows whole.
  if (!model.isResponding()) flushPieces();
  const auto& error = model.errorMessage();
  errorLine.set_visible(error.has_value());
  if (error) errorLine.set_text(*error);
  if (composer.get_buffer()->get_text().raw() != model.prompt()) {
    syncingPrompt = true;
    composer.get_buffer()->set_text(model.prompt());
    syncingPrompt = false;
  }
  composerPlaceholder.set_visible(model.prompt().empty());
  addressChip.set_text(model.context().url().string());
  const bool responding = model.isResponding();
  for (auto* chip : chips) chip->set_sensitive(!responding);
  send.set_sensitive(model.canSendOrStop());
  showSymbol(sendIcon, responding ? SystemSymbol::stop : SystemSymbol::send, sendIconSize);
  const std::string sendLabel =
      responding ? AppLanguage::localized("ai.chat.cancel") : AppLanguage::localized("ai.chat.send");
  setAccessibleLabel(send, sendLabel);
  palvik::setTooltip(send, sendLabel);
}

void TalvoAIChatView::refreshChips() {
  while (auto* child = chipRow.get_first_child()) chipRow.remove(*child);
  chips.clear();
  auto addChip = [this](const std::string& label, const std::string& name, std::function<void()> action) {
    auto* chip = Gtk::make_managed<Gtk::Button>(label);
    chip->add_css_class("ai-chip");
    chip->set_name(name);
    chip->signal_clicked().connect(std::move(action));
    chipRow.append(*chip);
    chips.push_back(chip);
  };
  for (const auto& quick : quickChips) {
    addChip(AppLanguage::localized(quick.labelKey), std::string(quick.name), [this, quick] {
      // The prompt's text in the language of the moment it is sent.
      model.runQuickPrompt(AppLanguage::localized(quick.promptKey), quick.remix);
    });
  }
  for (const auto& action : model.quickActions())
    addChip(action.name, "ai.action.run." + action.id.uuidString(), [this, action] { model.runAction(action); });
  refresh();
}

void TalvoAIChatView::applyTexts() {
  emptyText.set_text(AppLanguage::localized("ai.chat.empty"));
  composerPlaceholder.set_text(AppLanguage::localized("ai.chat.placeholder"));
  setAccessibleLabel(composer, AppLanguage::localized("ai.chat.placeholder"));
  for (auto& each : bubbles) each->applyTexts();
  remixCard_.refresh();
  siteScriptCard_.refresh();
  actionCard_.refresh();
  refreshChips();
}
