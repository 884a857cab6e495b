#pragma once
// The paragraph-translation card for one page: the target language and the
// paragraph style, chosen on their own pages and kept in the card until
// Translate writes both to the controller, starts the run and closes. Every
// other way out (Cancel, ×, Escape, the backdrop) leaves the settings as they
// were.
#include <gtkmm.h>

#include <functional>
#include <vector>

#include "app/panels/PanelCard.h"
#include "app/panels/PanelLayer.h"
#include "panels/PanelCard.h"
#include "runtime/ScopedConnection.h"
#include "translation/WebTranslationController.h"

class TalvoParagraphTranslationLanguageView : public Gtk::Box {
public:
  enum class Panel { settings, languages, styles };

  TalvoParagraphTranslationLanguageView(WebTranslationController& controller, WebTranslationController::Page& page,
                                        std::function<void()> dismiss);
  ~TalvoParagraphTranslationLanguageView() override;

  Panel panel() const { return shown; }
  const WebTranslationLanguage& selectedLanguage() const { return language; }
  nembra::WebParagraphTranslationStyle selectedStyle() const { return style; }
  // Null once the page has gone.
  const WebTranslationController::Page* page() const { return page_; }
  PanelLayer& layer() { return panelLayer; }
  Gtk::Label& titleLabelForTesting() { return title; }
  // The footer's back on the list pages.
  Gtk::Button& backButton() { return back; }

private:
  void build();
  Gtk::Box& makeSettingsSection(Gtk::Label& caption, Gtk::Label& value, const char* name, Panel opens);
  Gtk::Button& makeListRow(Gtk::Widget& content, Gtk::Label& check, const std::string& name);
  void show(Panel panel);
  void refresh();
  void applyTexts();
  void translate();
  void requestDismiss();

  WebTranslationController& controller;
  WebTranslationController::Page* page_;
  std::function<void()> dismiss;
  Panel shown = Panel::settings;
  WebTranslationLanguage language;
  nembra::WebParagraphTranslationStyle style;

  Gtk::Box cardFrame; // room for the card's shadow inside the layer's clip
  PanelCard card{{.headerSpacing = 6, .body = PanelCard::Body::owners}};
  Gtk::Label& title = card.title();
  Gtk::Button& close = card.closeButton();
  Gtk::Stack pages;

  Gtk::ScrolledWindow settingsScroller;
  Gtk::Label languageCaption;
  Gtk::Label languageRowValue;
  Gtk::Label styleCaption;
  Gtk::Label styleRowValue;

  Gtk::ScrolledWindow languageScroller;
  std::vector<Gtk::Button*> languageRows;
  std::vector<Gtk::Label*> languageChecks;
  Gtk::ScrolledWindow styleScroller;
  std::vector<Gtk::Button*> styleRows;
  std::vector<Gtk::Label*> styleChecks;
  std::vector<Gtk::Label*> styleTitles;

  Gtk::Button cancel;
  Gtk::Button translateButton;
  Gtk::Button back;

  PanelLayer panelLayer;
  PanelCardFollowers followers{[this] { applyTexts(); }, [] {}};
  runtime::ScopedConnection pageGoing;
};
