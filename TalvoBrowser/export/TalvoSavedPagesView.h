#pragma once
// The saved-pages sheet: the pages newest first (title, address, day saved),
// each opened by a click or deleted after a confirmation; Close (or Escape)
// leaves. The window does the opening, deleting and closing; the list
// shrinks when the store publishes a shorter one. Rows are made only for the
// pages in view, so thousands of pages open as fast as a few.
#include <gtkmm.h>

#include <functional>
#include <optional>
#include <vector>

#include "app/lists/GradualListModel.h"
#include "export/SavedPageRecord.h"
#include "palvik/Rgba.h"
#include "runtime/MainLoop.h"
#include "runtime/ScopedConnection.h"

struct TalvoSavedPagesActions {
  std::function<void(const SavedPageRecord&)> open;
  std::function<void(const SavedPageRecord&)> remove; // only after the user confirmed
  std::function<void()> dismiss;
};

// Colours of the sheet for a scheme.
struct SavedPagesColors {
  palvik::Rgba primaryText;
  palvik::Rgba listBackground;
  static SavedPagesColors forScheme(palvik::ColorScheme scheme);
};

class TalvoSavedPagesView : public Gtk::Box {
public:
  TalvoSavedPagesView(std::vector<SavedPageRecord> pages, TalvoSavedPagesActions actions);
  ~TalvoSavedPagesView() override;

  void update(std::vector<SavedPageRecord> pages);
  const std::optional<SavedPageRecord>& deleteCandidate() const { return deleteCandidate_; }
  // Asks for the confirmation, as the row's delete button and context menu do.
  void requestDelete(const SavedPageRecord& record);
  // The row's context menu, opened at its top left corner.
  void showContextMenu(std::size_t position);
  // A short message at the bottom of the sheet (the window's own toasts lie under it).
  void showNotice(const std::string& text);
  std::string shownNotice() const {
    return noticeRevealer.get_reveal_child() ? std::string(noticeLabel.get_text()) : "";
  }

private:
  struct Row;
  void setUpRow(const Glib::RefPtr<Gtk::ListItem>& item);
  void bindRow(const Glib::RefPtr<Gtk::ListItem>& item);
  void unbindRow(const Glib::RefPtr<Gtk::ListItem>& item);
  Gtk::Popover& rowMenu(Row& row);
  // The page at the row's position, none once the list has shrunk under it.
  std::optional<SavedPageRecord> pageAt(guint position) const;
  void rebuildRows();
  void refreshState();
  void cancelDelete();
  void confirmDelete();
  void applyTexts();
  void applyColors();

  std::vector<SavedPageRecord> pages;
  TalvoSavedPagesActions actions;
  std::optional<SavedPageRecord> deleteCandidate_;

  Gtk::Overlay layer;
  Gtk::Box sheet{Gtk::Orientation::VERTICAL};
  Gtk::Box header{Gtk::Orientation::HORIZONTAL, 16};
  Gtk::Label title;
  Gtk::Button close;
  Gtk::Label emptyLabel;
  Gtk::ScrolledWindow scroller;
  // One item per page; a row reads its page by position.
  Glib::RefPtr<Gtk::StringList> items = Gtk::StringList::create({});
  Gtk::ListView list;
  // After the list: it stops feeding the list before the list goes.
  app::GradualListModel shownItems{items, {}};
  // The rows in view, each with its context menu.
  std::vector<Row*> boundRows;

  Gtk::Box cardLayer{Gtk::Orientation::VERTICAL};
  Gtk::Box card{Gtk::Orientation::VERTICAL, 12};
  Gtk::Label cardTitle;
  Gtk::Label cardMessage;
  Gtk::Box cardButtons{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Button cardCancel;
  Gtk::Button cardDelete;

  Gtk::Revealer noticeRevealer;
  Gtk::Label noticeLabel;
  runtime::SourceHandle noticeHides;

  runtime::ScopedConnection languageConnection;
  runtime::ScopedConnection schemeConnection;
};
