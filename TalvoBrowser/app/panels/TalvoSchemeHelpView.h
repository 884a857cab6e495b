#pragma once
// Explains the program's URL scheme: the template and a worked example, each
// copied to the clipboard by a click, with a short "copied" notice.
#include <gtkmm.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/colors/TalvoOverlayPanelColors.h"
#include "app/icons/TalvoIcon.h"
#include "app/panels/PanelLayer.h"
#include "runtime/MainLoop.h"
#include "runtime/ScopedConnection.h"

// How long the "copied" notice stays up after each copy.
inline constexpr std::chrono::milliseconds copiedNoticeDuration{1600};

// max(0, min(W − 36, 680)) × max(0, min(H − 36, 520)).
PanelSize schemeHelpPanelSize(int areaWidth, int areaHeight);

class TalvoSchemeHelpView : public Gtk::Box {
public:
  // "talvo://open?url=" + the percent-encoded address of the maker's home page.
  static const std::string exampleLink;
  // What the browser window passes as openScheme.
  static constexpr const char* openSchemeTemplate = "talvo://open?url={link}";

  TalvoSchemeHelpView(std::function<void()> dismiss, std::string openScheme, palvik::ColorScheme colorScheme);
  ~TalvoSchemeHelpView() override;

  void copy(const std::string& text);
  bool isShowingCopied() const { return copiedShown; }
  void setColorScheme(palvik::ColorScheme scheme);

  PanelLayer& layer() { return panelLayer; }

private:
  void applyTexts();
  void applyColors();

  std::function<void()> dismiss;
  std::string openScheme;
  palvik::ColorScheme scheme;
  bool copiedShown = false;
  runtime::SourceGroup copiedNoticeHides;

  Gtk::Overlay root;
  Gtk::Box card{Gtk::Orientation::VERTICAL};
  Gtk::Box header{Gtk::Orientation::HORIZONTAL, 16};
  Gtk::Label title;
  Gtk::Button close;
  TalvoIcon closeIcon{TalvoIconAsset::close, 16};
  Gtk::ScrolledWindow scroller;
  Gtk::Box content{Gtk::Orientation::VERTICAL, 18};
  Gtk::Box templateSection{Gtk::Orientation::VERTICAL, 10};
  Gtk::Label templateTitle;
  Gtk::Button templateButton;
  Gtk::Box templateRow{Gtk::Orientation::HORIZONTAL, 14};
  Gtk::Label templateText;
  TalvoIcon templateCopyIcon{TalvoIconAsset::copy, 22};
  Gtk::Label templateNote;
  Gtk::Button exampleButton;
  Gtk::Box exampleColumn{Gtk::Orientation::VERTICAL, 10};
  Gtk::Box exampleHeader{Gtk::Orientation::HORIZONTAL, 6};
  Gtk::Label exampleTitle;
  TalvoIcon exampleCopyIcon{TalvoIconAsset::copy, 20};
  Gtk::Label exampleText;
  Gtk::Revealer copiedRevealer;
  Gtk::Label copiedLabel;
  PanelLayer panelLayer;
  runtime::ScopedConnection languageConnection;
};
