#pragma once
// Asks the user what to do when a page tries to open another application.
// Below three attempts of a site: a compact bar at the bottom (allow, close);
// from the third on: a card with a button that blocks the site for good.
// It names neither the site nor the target nor an application, keeps no
// state and never closes itself: the owner removes it when the manager's
// pending request goes, and builds a new prompt for each new request.
#include <gtkmm.h>

#include <functional>

#include "runtime/ScopedConnection.h"
#include "web/redirect/ExternalRedirectRequest.h"

class TalvoExternalRedirectPrompt : public Gtk::Widget {
public:
  enum class Form { compactBar, card };
  static Form formFor(std::int64_t attemptCount) { return attemptCount >= 3 ? Form::card : Form::compactBar; }

  // bottomPadding: room below the compact bar (the card keeps its own 28).
  TalvoExternalRedirectPrompt(ExternalRedirectRequest request, double bottomPadding, std::function<void()> allow,
                              std::function<void()> alwaysBlock, std::function<void()> dismiss);
  ~TalvoExternalRedirectPrompt() override;

  Form form() const { return shownForm; }
  const ExternalRedirectRequest& request() const { return shownRequest; }

  // For the owner's layout and for tests. Widgets of the other form are
  // nullptr.
  Gtk::Widget& panel() { return shownForm == Form::card ? static_cast<Gtk::Widget&>(card) : bar; }
  Gtk::Allocation panelFrame() const { return panelAllocation; }
  Gtk::Label& titleLabelForTesting() { return shownForm == Form::card ? cardTitle : barTitle; }

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
  void buildBar();
  void buildCard();
  void applyTexts();
  static void run(const std::function<void()>& action);

  ExternalRedirectRequest shownRequest;
  double bottomPadding;
  std::function<void()> allowAction;
  std::function<void()> alwaysBlockAction;
  std::function<void()> dismissAction;
  Form shownForm;
  Gtk::Allocation panelAllocation;

  Gtk::Box bar{Gtk::Orientation::HORIZONTAL, 0};
  Gtk::Label barTitle;
  Gtk::Button barAllow;
  Gtk::Button close;

  Gtk::Button backdrop;
  Gtk::Box card{Gtk::Orientation::VERTICAL, 0};
  Gtk::Label cardTitle;
  Gtk::Label hint;
  Gtk::Button alwaysBlock;
  Gtk::Button cardAllow;

  runtime::ScopedConnection languageConnection;
};
