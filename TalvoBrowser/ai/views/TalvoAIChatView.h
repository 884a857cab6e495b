#pragma once
// The chat tab: the conversation (or its empty text), the error line, the
// page's address, the quick chips with the stored page actions, and the
// composer with its Send / Stop button. It draws the model and hands every
// action to it; an answer's pieces go to the end of their bubble as they come,
// gathered over a short interval when they come fast.
#include <gtkmm.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ai/center/TalvoAICenterModel.h"
#include "ai/views/TalvoAIAgentCards.h"
#include "ai/views/TalvoAICenterParts.h"
#include "runtime/MainLoop.h"
#include "runtime/ScopedConnection.h"

class TalvoAIChatView : public Gtk::Box {
public:
  explicit TalvoAIChatView(TalvoAICenterModel& model);
  ~TalvoAIChatView() override;

  void refresh();
  void refreshChips();
  void applyTexts();

  TalvoAIMessageBubble* bubble(const foundation::UUID& id);
  TalvoAIRemixCard& remixCard() { return remixCard_; }
  TalvoAISiteScriptCard& siteScriptCard() { return siteScriptCard_; }
  TalvoAIAgentActionCard& actionCard() { return actionCard_; }

private:
  void rebuildMessages();
  void textAppended(const foundation::UUID& id, const std::string& piece);
  void flushPieces();
  void scrollToEndOnNextLayout();
  // Keeps the question card in view from its first layout on, whatever grows
  // or moves above it, and puts the focus on its safe answer, until it is
  // answered, the person scrolls, or the focus leaves it.
  void bringIntoView(Gtk::Widget& card, Gtk::Widget& safeAnswer);
  void keepQuestionInView();
  void stopFollowingQuestion();
  void followLayouts();
  void stopFollowingLayouts();

  TalvoAICenterModel& model;
  Gtk::Stack messageArea;
  Gtk::Label emptyText;
  Gtk::ScrolledWindow messageScroller;
  Gtk::Box messageList{Gtk::Orientation::VERTICAL, 12};
  std::vector<std::unique_ptr<TalvoAIMessageBubble>> bubbles;
  // After the last message.
  TalvoAIRemixCard remixCard_;
  TalvoAISiteScriptCard siteScriptCard_;
  TalvoAIAgentActionCard actionCard_;
  Gtk::Label errorLine;
  Gtk::Box bottom{Gtk::Orientation::VERTICAL, 10};
  Gtk::Label addressChip;
  Gtk::ScrolledWindow chipScroller;
  Gtk::Box chipRow{Gtk::Orientation::HORIZONTAL, 8};
  std::vector<Gtk::Button*> chips;
  Gtk::Box composerBox{Gtk::Orientation::HORIZONTAL, 10};
  Gtk::ScrolledWindow composerScroller;
  Gtk::TextView composer;
  Gtk::Label composerPlaceholder;
  Gtk::Overlay composerOverlay;
  Gtk::Button send;
  Gtk::Image sendIcon;
  bool scrollPending = false;
  Gtk::Widget* questionCard = nullptr;
  Gtk::Widget* questionSafeAnswer = nullptr;
  bool questionFocused = false;
  // Keeps the window's focus ring on while the question holds the focus.
  runtime::ScopedConnection questionRing;
  std::uint64_t shownQuestions = 0;
  // The window's frame clock, followed after each layout of the window.
  GdkFrameClock* layoutClock = nullptr;
  gulong layoutHandler = 0;
  // An input method's text being composed: Enter belongs to it.
  bool composing = false;
  std::vector<std::pair<foundation::UUID, std::string>> pendingPieces;
  runtime::SourceHandle pieceFlush;
  bool syncingPrompt = false;
  runtime::ConnectionSet connections;
};
