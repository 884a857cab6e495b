#pragma once
// Covers the window while a book is "open in the reader" until the reader
// screen exists: the book's title and a Close button.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>

#include "app/panels/PanelLayer.h"

class BrowserReaderPlaceholder : public Gtk::Box {
public:
  BrowserReaderPlaceholder(std::string presentationID, const std::string& title, std::function<void()> close);

  const std::string& presentationID() const { return shownID; }
  Gtk::Label& message() { return text; }
  Gtk::Button& closeButton() { return close; }

private:
  std::string shownID;
  std::function<void()> dismiss;
  Gtk::Box card{Gtk::Orientation::VERTICAL, 16};
  Gtk::Label text;
  Gtk::Button close;
  std::unique_ptr<PanelLayer> layer;
};
