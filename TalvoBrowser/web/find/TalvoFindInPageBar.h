#pragma once
// Find in page for one page: the query field, the "current/total" counter,
// previous, next and close. The search resets when the page navigates, and
// its highlights are cleared when the bar goes. The bar must be removed
// before its page is destroyed.
#include <gtkmm.h>

#include <functional>
#include <string>

#include "app/icons/TalvoIcon.h"
#include "runtime/ScopedConnection.h"
#include "web/find/DesktopFindTextField.h"
#include "web/find/FindInPageSession.h"

namespace nembra {
class WebPageModel;
}

class TalvoFindInPageBar : public Gtk::Box {
public:
  TalvoFindInPageBar(nembra::WebPageModel& page, std::string initialQuery, std::function<void()> dismiss);
  ~TalvoFindInPageBar() override;

  // The counter's text for two counts ("3/12").
  static std::string counterText(int currentMatch, int totalMatches);

  // For the owner and tests.
  const FindInPageSession& session() const { return search; }
  DesktopFindTextField& queryField() { return field; }
  void navigate(bool backward);
  void close();

private:
  void sync();

  nembra::WebPageModel& page;
  std::function<void()> dismiss;
  FindInPageSession search;
  std::int64_t focusRequest = 0;
  bool syncing = false;

  Gtk::Box fieldBox;
  DesktopFindTextField field;
  Gtk::Label counter;
  Gtk::Button previousButton, nextButton, closeButton;
  TalvoIcon previousIcon, nextIcon, closeIcon;
  runtime::ScopedConnection navigationConnection;
};
