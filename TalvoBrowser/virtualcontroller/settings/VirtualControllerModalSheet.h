#pragma once
// A modal window over the settings sheet holding one sub-sheet's content. It
// never closes itself: the presenter ends it (closeSoon) when its target goes;
// the window manager's close reports a dismissal.
#include <gtkmm.h>

#include <functional>
#include <memory>

class VirtualControllerModalSheet : public Gtk::Window {
public:
  VirtualControllerModalSheet(Gtk::Widget& over, std::unique_ptr<Gtk::Widget> content, std::function<void()> dismissed);
  ~VirtualControllerModalSheet() override;

  // Hides now and frees the window and its content once the current handler
  // (often one of the content's own) has finished.
  static void closeSoon(std::unique_ptr<VirtualControllerModalSheet> sheet);

private:
  std::unique_ptr<Gtk::Widget> content_;
  std::function<void()> dismissed;
};
