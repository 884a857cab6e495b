#pragma once
// The history tab: a search field over the recorded chats, one row per chat
// found (with a Delete button and a context-menu Delete, neither asking), or
// a text when there is nothing to list. A row opens the chat's detail.
#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ai/center/TalvoAICenterModel.h"
#include "ai/center/TalvoAIHistorySearch.h"
#include "ai/views/TalvoAICenterParts.h"
#include "runtime/ScopedConnection.h"

// "Provider · model · date" of a row, the date in the app language.
std::string talvoAIHistoryRowDetail(const TalvoAIHistoryEntry& entry);
// The date with the abbreviated date style and the short time style of a locale.
std::string talvoAIHistoryDate(const foundation::Date& date, const std::string& localeTag);

class TalvoAIHistoryView : public Gtk::Box {
public:
  TalvoAIHistoryView(TalvoAICenterModel& model, std::function<void(const TalvoAIHistoryEntry&)> open);
  ~TalvoAIHistoryView() override;

  void refresh();
  void applyTexts();

private:
  TalvoAICenterModel& model;
  std::function<void(const TalvoAIHistoryEntry&)> open;
  TalvoAIHistorySearch searcher;
  Gtk::Entry search;
  Gtk::Stack body;
  Gtk::Box emptyBox{Gtk::Orientation::VERTICAL, 12};
  Gtk::Image emptyIcon;
  Gtk::Label emptyTitle;
  Gtk::ScrolledWindow scroller;
  Gtk::Box rows{Gtk::Orientation::VERTICAL, 8};
  bool syncingSearch = false;
  std::optional<std::string> shownSearch; // the rows were made for this search
  runtime::ConnectionSet connections;
};

// The detail of one recorded chat over the centre: its messages, and buttons
// to open its page or close.
class TalvoAIHistoryDetail : public Gtk::Box {
public:
  TalvoAIHistoryDetail(TalvoAIHistoryEntry entry, std::function<void()> openPage, std::function<void()> close);

  const TalvoAIHistoryEntry& entry() const { return shown; }

private:
  TalvoAIHistoryEntry shown;
  Gtk::Label title, detail;
  Gtk::ScrolledWindow scroller;
  Gtk::Box messages{Gtk::Orientation::VERTICAL, 10};
  Gtk::Box actions{Gtk::Orientation::HORIZONTAL, 6};
  Gtk::Button openButton, closeButton;
};
