#pragma once
// A frame source the test steps: frames come only when the test says, at the
// time it says; "after the next paint" waits run when the test paints.
#include <functional>
#include <map>
#include <vector>

#include "reader/surfaces/ReaderFrameSource.h"

class ManualFrames : public reader::ReaderFrameSource {
public:
  double time = 50;

  double now(Gtk::Widget&) const override { return time; }
  std::unique_ptr<Ticks> start(Gtk::Widget&, std::function<void(double)> frame) override {
    const int id = nextID++;
    callbacks[id] = std::move(frame);
    return std::make_unique<Handle>(*this, id);
  }
  void afterNextPaint(Gtk::Widget&, std::function<void()> done) override { paints.push_back(std::move(done)); }

  // One frame at `time + seconds` to everyone ticking.
  void frameAfter(double seconds) {
    time += seconds;
    auto current = callbacks;
    for (auto& [id, frame] : current)
      if (callbacks.contains(id)) frame(time);
  }
  bool anyTicking() const { return !callbacks.empty(); }
  void paint() {
    auto pending = std::move(paints);
    paints.clear();
    for (auto& done : pending) done();
  }

private:
  struct Handle : Ticks {
    Handle(ManualFrames& owner, int id) : owner(owner), id(id) {}
    ~Handle() override { owner.callbacks.erase(id); }
    ManualFrames& owner;
    int id;
  };
  int nextID = 1;
  std::map<int, std::function<void(double)>> callbacks;
  std::vector<std::function<void()>> paints;
};
