#pragma once
// A slider whose value moves freely while held and is committed once: when the
// pointer or touch lets go, or a key that moved it is released.
#include <gtkmm.h>

#include <functional>

class VirtualControllerCommitScale : public Gtk::Scale {
public:
  struct Range {
    double minimum = 0;
    double maximum = 1;
    double step = 0.01;
  };
  VirtualControllerCommitScale(Range range, std::function<void(double)> moved, std::function<void(double)> committed);

  // Sets the shown value without a commit.
  void show(double value);

private:
  void finish();

  std::function<void(double)> moved;
  std::function<void(double)> committed;
  bool adjusting = false;
  bool changedSinceCommit = false;
};
