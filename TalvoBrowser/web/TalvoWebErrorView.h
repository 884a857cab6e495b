#pragma once
// The page a tab shows in place of its web content when a load failed: a
// title, a message chosen by the kind of failure, the failed address and a
// retry button that is disabled while the new load runs.
#include "foundation/URL.h"
#include "nembra/WebPageValues.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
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

  explicit TalvoWebErrorView(std::function<void()> retry);

  void update(const Values& values);
  const Values& values() const { return shown; }
  void applyTexts();

  static std::string_view messageKey(nembra::WebPageErrorKind kind);

private:
  std::function<void()> retry;
  Values shown;
  Gtk::Box column{Gtk::Orientation::VERTICAL};
  Gtk::Label title;
  Gtk::Label message;
  Gtk::Label address;
  Gtk::Button retryButton;
};
