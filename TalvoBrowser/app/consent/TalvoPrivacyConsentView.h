#pragma once
// The first-run privacy consent page: logo, welcome, introduction, links to
// the terms and the privacy policy, agree and decline, in the desktop's light
// or dark colours.
// It stores nothing: agree runs the caller's action.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>

#include "app/compat/ViewThatFits.h"
#include "app/legal/TalvoLegalDocumentView.h"
#include "runtime/ScopedConnection.h"

class TalvoPrivacyConsentView : public Gtk::Overlay {
public:
  explicit TalvoPrivacyConsentView(std::function<void()> agree);
  ~TalvoPrivacyConsentView() override;

  // The identifier the window's consent gate decides on (system locale settings only).
  static std::string preferredLocaleIdentifier();

  std::optional<TalvoLegalDocument> legalDocument() const { return shownDocument; }
  void showLegalDocument(std::optional<TalvoLegalDocument> document);
  bool isShowingDeclineNotice() const { return declineNotice != nullptr; }
  void showDeclineNotice();

  Gtk::MessageDialog* declineNoticeDialogForTesting() { return declineNotice.get(); }
  TalvoLegalDocumentView* legalDocumentView() { return legalView.get(); }

private:
  struct LinksLine {
    Gtk::Button terms;
    Gtk::Label joiner;
    Gtk::Button privacy;
    Gtk::Label termsLabel;
    Gtk::Label privacyLabel;
  };
  void buildLinks(LinksLine& line, Gtk::Box& box);
  void applyTexts();

  std::function<void()> agreeAction;
  Gtk::ScrolledWindow scroller;
  Gtk::Box column{Gtk::Orientation::VERTICAL};
  Gtk::Box topSpacer{Gtk::Orientation::VERTICAL};
  Gtk::Picture logo;
  Gtk::Box middleSpacer{Gtk::Orientation::VERTICAL};
  Gtk::Box content{Gtk::Orientation::VERTICAL};
  Gtk::Label welcome;
  Gtk::Label intro;
  LinksLine rowLinks;
  LinksLine stackedLinks;
  Gtk::Box row{Gtk::Orientation::HORIZONTAL, 4};
  Gtk::Box stacked{Gtk::Orientation::VERTICAL, 4};
  ViewThatFits links{row, stacked};
  Gtk::Button agree;
  Gtk::Label agreeLabel;
  Gtk::Button decline;
  Gtk::Label declineLabel;

  std::optional<TalvoLegalDocument> shownDocument;
  std::unique_ptr<TalvoLegalDocumentView> legalView;
  std::unique_ptr<Gtk::MessageDialog> declineNotice;
  runtime::ScopedConnection languageConnection;
};
