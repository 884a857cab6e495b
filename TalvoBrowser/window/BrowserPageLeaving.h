#pragma once
// The window's question when one of its pages asks before it is left (a link
// followed, its tab closed, the window closed or the program quit): the
// browser's own words naming the page, one question at a time, Stay first.
// And the asking itself: whether a tab, or every tab of the window, may close.
#include <gtkmm.h>

#include <deque>
#include <functional>
#include <optional>

#include "app/style/DestructiveConfirmation.h"
#include "foundation/UUID.h"
#include "nembra/LeaveQuestion.h"
#include "runtime/LifetimeToken.h"
#include "runtime/ScopedConnection.h"
#include "workspace/WorkspaceTabs.h"

struct BrowserPageLeavingInputs {
  WorkspaceTabs& tabs;
  // The window's view: the question shows over its window.
  Gtk::Widget& view;
  // Brings a tab to the front, so the page asking is the page seen.
  std::function<void(const foundation::UUID&)> showTab;
};

class BrowserPageLeaving : public sigc::trackable {
public:
  // The question's widget name; its buttons are "<name>.cancel" (Stay) and "<name>.confirm" (Leave).
  static constexpr const char* questionName = "leavePage.question";

  explicit BrowserPageLeaving(BrowserPageLeavingInputs inputs);
  BrowserPageLeaving(const BrowserPageLeaving&) = delete;
  BrowserPageLeaving& operator=(const BrowserPageLeaving&) = delete;

  // done(true) once the tab's page lets it close (a tab without a page at
  // once), done(false) when the person stays.
  void askToClose(const foundation::UUID& tab, std::function<void(bool mayClose)> done);
  // Every tab's page is asked at once; their questions come in turn, each over
  // its tab. done(true) once every page lets go; done(false) at the first Stay,
  // and the questions still waiting then stay too. done runs on a main-loop
  // turn of its own, even for a window without pages.
  void askToCloseEvery(std::function<void(bool mayClose)> done);

private:
  struct Waiting {
    foundation::UUID tab;
    nembra::LeaveQuestion question;
  };
  void hearPage(const foundation::UUID& tab, nembra::WebPageModel& page);
  void asked(const foundation::UUID& tab, const nembra::LeaveQuestion& question);
  void showNext();
  void answer(bool leave);
  // Every question shown or waiting stays.
  void stayEverywhere();
  // The tab went: its question goes with it.
  void forgetTab(const foundation::UUID& tab);
  std::string pageName(const foundation::UUID& tab) const;

  BrowserPageLeavingInputs inputs;
  DestructiveConfirmation alert;
  std::optional<Waiting> shown;
  std::deque<Waiting> waiting;
  // A whole window is being asked: each question brings its tab to the front.
  int roundsAsking = 0;
  runtime::ConnectionSet workspacePages;
  runtime::LifetimeToken lifetime;
};
