#pragma once
// The downloads section's buttons in the library sheet's title row: the add
// menu (New download, Import a local file, Wi-Fi transfer) and Clear all.
#include <gtkmm.h>

#include <functional>

#include "runtime/ScopedConnection.h"

// What a button of the section asks for.
enum class DownloadsSectionAction { newDownload, importLocalFile, wifiTransfer, clearDownloads };

// The section that answers the buttons.
class DownloadsSectionButtonsOwner {
public:
  // False for what the window has not got: its item shows, disabled.
  virtual bool offers(DownloadsSectionAction action) const { return true; }
  virtual void run(DownloadsSectionAction action) = 0;

protected:
  ~DownloadsSectionButtonsOwner() = default;
};

class DownloadsSectionButtons : public Gtk::Box {
public:
  // The section outlives its buttons.
  explicit DownloadsSectionButtons(DownloadsSectionButtonsOwner& actions);
  ~DownloadsSectionButtons() override;

  // The add menu is off while an import runs; Clear all without downloads.
  void setState(bool hasDownloads, bool isImporting);
  Gtk::Button& item(int index) { return *items[index]; }

  // Emitted from the destructor.
  sigc::signal<void()> gone;

private:
  void applyTexts();

  DownloadsSectionButtonsOwner& actions;
  Gtk::MenuButton add;
  Gtk::Popover popover;
  Gtk::Box itemsBox{Gtk::Orientation::VERTICAL};
  Gtk::Button* items[3] = {};
  Gtk::Button clear;
  runtime::ScopedConnection languageChanged;
};
