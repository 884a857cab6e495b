#pragma once
// The screenshot choices: PDF, the visible area or the full page, and Cancel
// (also Escape, or a click on the dimmed backdrop). The choices do not close
// the card: the capture they start does.
#include <gtkmm.h>

#include <functional>

#include "app/panels/PanelLayer.h"
#include "runtime/ScopedConnection.h"

enum class ScreenshotChoice { pdf, currentView, fullPage };

// The window's answers to the card.
class TalvoScreenshotChoiceOwner {
public:
  virtual void save(ScreenshotChoice choice) = 0;
  virtual void dismissChoices() = 0;

protected:
  ~TalvoScreenshotChoiceOwner() = default;
};

class TalvoScreenshotChoiceView : public Gtk::Box {
public:
  static constexpr int cardWidth = 300;
  static constexpr int choiceHeight = 58;

  // The window outlives the card.
  explicit TalvoScreenshotChoiceView(TalvoScreenshotChoiceOwner& actions);
  ~TalvoScreenshotChoiceView() override;

private:
  void applyTexts();
  void applyColors();

  TalvoScreenshotChoiceOwner& actions;
  Gtk::Box card{Gtk::Orientation::VERTICAL, 14};
  PanelLayer layer;
  Gtk::Button pdf;
  Gtk::Button currentView;
  Gtk::Button fullPage;
  Gtk::Button cancel;
  runtime::ScopedConnection languageConnection;
  runtime::ScopedConnection schemeConnection;
};
