#pragma once
// How a file comes in: a card over a dimmed backdrop with a local-import row,
// a Wi-Fi row and, in the downloads variant, a new-download row. It runs no
// method itself: every choice goes to the host's callback, which also closes it.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/icons/TalvoIconAsset.h"
#include "app/panels/PanelLayer.h"
#include "palvik/Rgba.h"
#include "runtime/ScopedConnection.h"

class TalvoIcon;

struct ReaderHomeImportMethodActions {
  // Present: the downloads variant, with a new-download row first.
  std::function<void()> newDownload;
  std::function<void()> localImport;
  std::function<void()> wifiTransfer;
  // The backdrop, the cancel button and Escape.
  std::function<void()> dismiss;
};

// The card's width for the available width: 48 less, at most 380, at least 0.
int importSheetCardWidth(int availableWidth);

class ReaderHomeImportMethodSheet : public Gtk::Box {
public:
  static constexpr int cardMaximumWidth = 380;
  static constexpr int cardOuterMargin = 48;
  static constexpr int bookshelfListMaximumHeight = 150;
  static constexpr int downloadsListMaximumHeight = 224;

  explicit ReaderHomeImportMethodSheet(ReaderHomeImportMethodActions actions);
  ~ReaderHomeImportMethodSheet() override;

  bool isDownloadsVariant() const { return static_cast<bool>(actions.newDownload); }
  int listMaximumHeight() const;
  Gtk::Button& cancelButton() { return cancel; }
  const std::vector<Gtk::Button*>& rows() const { return rowButtons; }
  Gtk::GestureClick& backdropGestureForTesting() { return *backdropTap; }
  PanelLayer& layer() { return *panelLayer; }

private:
  struct Row {
    const char* titleKey;
    const char* name;
    std::function<void()> action;
  };
  void addRow(const Row& row, TalvoIconAsset icon);
  void applyTexts();
  void applyScheme();

  ReaderHomeImportMethodActions actions;
  Gtk::Box card{Gtk::Orientation::VERTICAL, 14};
  Gtk::Box header{Gtk::Orientation::HORIZONTAL, 0};
  Gtk::Button cancel;
  Gtk::ScrolledWindow list;
  Gtk::Box rowsBox{Gtk::Orientation::VERTICAL, 14};
  std::vector<Gtk::Button*> rowButtons;
  std::vector<std::pair<Gtk::Label*, const char*>> rowTitles;
  std::vector<std::unique_ptr<TalvoIcon>> icons;
  std::unique_ptr<PanelLayer> panelLayer;
  Glib::RefPtr<Gtk::GestureClick> backdropTap;
  runtime::ScopedConnection languageChanged;
  runtime::ScopedConnection schemeChanged;
};
