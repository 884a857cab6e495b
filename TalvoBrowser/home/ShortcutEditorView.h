#pragma once
// The small form that adds a home shortcut or edits one: a name and a web
// address over a dimmed backdrop. Submit (the confirm button or Return, only
// while both texts hold more than white space) hands the trimmed name and the
// accepted address to `save`; an address that is not http(s) with a host shows
// an error and keeps both texts. Cancel, Escape and a click on the backdrop
// call `cancel`. It stores nothing.
#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>

#include "app/panels/PanelLayer.h"
#include "home/HomeShortcut.h"
#include "runtime/MainLoop.h"
#include "runtime/ScopedConnection.h"

class ShortcutEditorView : public Gtk::Box {
public:
  static constexpr std::chrono::milliseconds initialFocusDelay{80};

  ShortcutEditorView(std::optional<HomeShortcut> shortcut, std::function<void()> cancel,
                     std::function<void(const std::string& name, const std::string& address)> save);
  ~ShortcutEditorView() override;

  void submit();
  bool canSubmit() const;
  bool isShowingError() const { return error.get_visible(); }

  Gtk::Entry& addressField() { return address; }
  Gtk::Button& cancelButton() { return cancelButton_; }
  PanelLayer& layer() { return panelLayer; }

private:
  void applyTexts();
  void applyScheme();
  void refreshConfirm();

  std::optional<HomeShortcut> shortcut;
  std::function<void()> cancel;
  std::function<void(const std::string&, const std::string&)> save;

  Gtk::Box cardBox{Gtk::Orientation::VERTICAL};
  Gtk::Label heading;
  Gtk::ScrolledWindow scroller;
  Gtk::Box fields{Gtk::Orientation::VERTICAL, 20};
  Gtk::Label nameLabel;
  Gtk::Entry name;
  Gtk::Label addressLabel;
  Gtk::Entry address;
  Gtk::Label error;
  Gtk::Box buttonRow{Gtk::Orientation::HORIZONTAL};
  Gtk::Button cancelButton_;
  Gtk::Button confirm;
  PanelLayer panelLayer;
  bool limitingName = false;
  runtime::SourceHandle initialFocus;
  runtime::ScopedConnection languageConnection;
  runtime::ScopedConnection schemeConnection;
};
