#pragma once
// The translation card of one scope: the switch, the engine and the target
// language, each a choice that goes to the controller at once, and the
// current page's error. It keeps no setting; every value is read from the
// controller when it publishes. Closing (×, Escape, backdrop) only dismisses.
#include <gtkmm.h>

#include <functional>
#include <vector>

#include "app/panels/PanelLayer.h"
#include "panels/PanelCard.h"
#include "runtime/ScopedConnection.h"
#include "translation/WebTranslationController.h"

class TalvoTranslationView : public Gtk::Box {
public:
  enum class Panel { settings, engines, languages };

  TalvoTranslationView(WebTranslationController& controller, WebTranslationController::Page& page,
                       WebTranslationScope scope, std::function<void()> dismiss);
  ~TalvoTranslationView() override;

  Panel panel() const { return shown; }
  const WebTranslationScope& scope() const { return scope_; }
  // Null once the page has gone.
  const WebTranslationController::Page* page() const { return page_; }
  PanelLayer& layer() { return panelLayer; }
  Gtk::Label& titleLabelForTesting() { return title; }

private:
  void build();
  void buildSettings();
  void buildList(Gtk::Box& page, Gtk::Button& back, Gtk::Label& backTitle, Gtk::Label& backValue, Gtk::Widget& list);
  Gtk::Button& makeCloseButton();
  void show(Panel panel);
  void refresh();
  void applyTexts();
  void requestDismiss();
  PanelSize cardSize(int areaWidth, int areaHeight);

  WebTranslationController& controller;
  WebTranslationController::Page* page_;
  WebTranslationScope scope_;
  std::function<void()> dismiss;
  Panel shown = Panel::settings;

  Gtk::Box cardFrame; // room for the card's shadow inside the layer's clip
  Gtk::Box card{Gtk::Orientation::VERTICAL};
  Gtk::Stack pages;
  Gtk::Box settingsPage{Gtk::Orientation::VERTICAL};
  Gtk::Label title;
  Gtk::Button switchRow;
  Gtk::Label switchTitle;
  Gtk::Box switchTrack;
  Gtk::Box switchKnob;
  Gtk::Box busy;
  Gtk::Spinner spinner;
  Gtk::Button engineRow;
  Gtk::Label engineRowTitle;
  Gtk::Label engineRowValue;
  Gtk::Button languageRow;
  Gtk::Label languageRowTitle;
  Gtk::Label languageRowValue;
  Gtk::Label error;

  Gtk::Box enginesPage{Gtk::Orientation::VERTICAL};
  Gtk::Button enginesBack;
  Gtk::Label enginesBackTitle;
  Gtk::Label enginesBackValue;
  Gtk::Box engineList{Gtk::Orientation::VERTICAL};
  std::vector<std::pair<WebTranslationEngine, Gtk::Button*>> engineButtons;
  std::vector<Gtk::Label*> engineChecks;
  std::vector<Gtk::Label*> engineTitles;

  Gtk::Box languagesPage{Gtk::Orientation::VERTICAL};
  Gtk::Button languagesBack;
  Gtk::Label languagesBackTitle;
  Gtk::Label languagesBackValue;
  Gtk::ScrolledWindow languageScroller;
  Gtk::Box languageList{Gtk::Orientation::VERTICAL};
  std::vector<Gtk::Button*> languageButtons;
  std::vector<Gtk::Label*> languageChecks;

  std::vector<Gtk::Button*> closeButtons;
  PanelLayer panelLayer;
  PanelCardFollowers followers{[this] { applyTexts(); }, [] {}};
  runtime::ScopedConnection pageGoing;
};
