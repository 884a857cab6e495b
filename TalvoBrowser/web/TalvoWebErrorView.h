#pragma once
// The page a tab shows in place of its web content when a load failed: the
// app's mark in grey, a title, a message chosen by the kind of failure, the
// failed address, a retry button that is disabled while the new load runs,
// and the game below. A click anywhere on the page off the retry button and
// off the game's surface is a tap of the game.
#include "foundation/URL.h"
#include "nembra/WebPageValues.h"
#include "web/game/TalvoMonkeyRunView.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/picture.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <optional>
#include <string_view>

class TalvoWebErrorView : public Gtk::ScrolledWindow {
public:
  struct Values {
    std::optional<foundation::URL> url;
    nembra::WebPageErrorKind errorKind = nembra::WebPageErrorKind::generic;
    bool isRetrying = false;
    bool isPrivate = false;
    bool operator==(const Values&) const = default;
  };

  // A click this close to the retry button is the button's, never the game's.
  static constexpr double retryTapMargin = 8;

  // In a private tab the game's best score is neither read nor written.
  TalvoWebErrorView(std::function<void()> retry, bool isPrivate, MonkeyRunRandom random = systemMonkeyRunRandom());

  void update(const Values& values);
  const Values& values() const { return shown; }
  void applyTexts();

  static std::string_view messageKey(nembra::WebPageErrorKind kind);
  static std::string_view titleKey(nembra::WebPageErrorKind kind);

  // A click on the page at (x, y) in this view's coordinates.
  void handlePageTap(double x, double y);
  // A page that failed anew starts with a fresh game.
  void resetGame();
  const MonkeyRunGame& game() const { return game_; }
  TalvoMonkeyRunView& gameView() { return gameView_; }

private:
  // The failed address as the address field shows it.
  std::string shownAddress() const;

  std::function<void()> retry;
  Values shown;
  MonkeyRunGame game_;
  Gtk::Box column{Gtk::Orientation::VERTICAL};
  Gtk::Picture mark;
  Gtk::Label title;
  Gtk::Label message;
  Gtk::Label address;
  Gtk::Button retryButton;
  TalvoMonkeyRunView gameView_;
};
