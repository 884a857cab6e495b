#pragma once
// One section of a settings form: an optional header, framed rows and an
// optional footer. Texts are set by the owner whenever its language changes.
#include <gtkmm.h>

class VirtualControllerFormSection : public Gtk::Box {
public:
  VirtualControllerFormSection();

  // Appends a row holding the widget (owned by the caller or managed).
  Gtk::ListBoxRow& addRow(Gtk::Widget& content);
  void removeRows();
  void setHeader(const Glib::ustring& text);
  void setFooter(const Glib::ustring& text);
  Gtk::Label& header() { return header_; }
  Gtk::Label& footer() { return footer_; }

private:
  Gtk::Label header_;
  Gtk::Frame frame;
  Gtk::ListBox rows_;
  Gtk::Label footer_;
};

// A label that wraps inside a row, leading-aligned.
Gtk::Label& makeRowLabel(const Glib::ustring& text = {});
// A horizontal row: a leading widget, a flexible space, a trailing widget.
Gtk::Box& makeSpreadRow(Gtk::Widget& leading, Gtk::Widget& trailing);
