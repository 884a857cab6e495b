#pragma once
// The building blocks of the chrome's stacked layers. A layer spans the whole
// reader but only its controls take clicks: everywhere else the click reaches
// the page below; a ReaderTapCatcher (its own header) is the fill that does
// take them.
#include <gtkmm.h>

#include <functional>
#include <utility>

namespace reader {

// Calls a copy of an input's action: the action may rebuild the inputs (and
// with them the function that is running).
template <typename Function, typename... Args>
void runChromeAction(const Function& action, Args&&... args) {
  if (!action) return;
  auto copy = action;
  copy(std::forward<Args>(args)...);
}

// Panel changes ease out over this long.
inline constexpr unsigned chromeTransitionMilliseconds = 180;

// A box that is never the target of a click itself; its children are.
class ReaderPassThroughBox : public Gtk::Box {
public:
  using Gtk::Box::Box;

protected:
  bool contains_vfunc(double, double) const override { return false; }
};

// An overlay that lets clicks through where no child takes them.
class ReaderPassThroughOverlay : public Gtk::Overlay {
protected:
  bool contains_vfunc(double, double) const override { return false; }
};

// One fading (or sliding) layer; hidden, it takes no clicks at all.
class ReaderChromeLayer : public Gtk::Revealer {
public:
  explicit ReaderChromeLayer(Gtk::RevealerTransitionType transition = Gtk::RevealerTransitionType::CROSSFADE);
  void setShown(bool shown);
  bool isShown() const { return get_reveal_child(); }

protected:
  bool contains_vfunc(double, double) const override { return false; }
};

} // namespace reader
