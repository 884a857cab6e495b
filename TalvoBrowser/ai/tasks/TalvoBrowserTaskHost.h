#pragma once
// The window's one AI browsing task: its progress value (what the card
// shows) and the handle that stops it. Starting a task cancels the one before;
// a task reports through a TalvoBrowserTaskReport bound to its own start, so
// a replaced task's late reports change nothing. Cancel stops the task and
// clears the card at once; dismiss only clears the card. Main thread only.
#include <sigc++/signal.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ai/tasks/TalvoBrowserTaskProgress.h"
#include "runtime/LifetimeToken.h"

class TalvoBrowserTaskHost;

// What a task body reports with; copies share the task's start.
class TalvoBrowserTaskReport {
public:
  // A milestone: one more step while the card is shown (nothing once it was closed).
  void appendStep(const std::string& text) const;
  // The end: done or failed with the steps so far and a closing remark.
  void finish(const std::string& detail) const;
  void fail(const std::string& detail) const;
  // The task ended by cancellation: the card goes, no failure shows.
  void cancelled() const;
  // Still the window's task: neither replaced nor ended.
  bool isCurrent() const;

private:
  friend class TalvoBrowserTaskHost;
  TalvoBrowserTaskReport(TalvoBrowserTaskHost& host, std::uint64_t generation);
  TalvoBrowserTaskHost* host;
  runtime::LifetimeToken::Weak alive;
  std::uint64_t generation;
};

class TalvoBrowserTaskHost {
public:
  // Starts the work and returns how to stop it.
  using Body = std::function<std::function<void()>(TalvoBrowserTaskReport)>;

  TalvoBrowserTaskHost() = default;
  ~TalvoBrowserTaskHost();
  TalvoBrowserTaskHost(const TalvoBrowserTaskHost&) = delete;
  TalvoBrowserTaskHost& operator=(const TalvoBrowserTaskHost&) = delete;

  // Cancels a running task, shows `running` with the title and first step, then starts the body.
  void start(std::string title, std::string firstStep, Body body);
  // cancelBrowserTask: stops the task, forgets it and clears the card.
  void cancel();
  // dismissBrowserTaskProgress: clears the card; a running task goes on.
  void dismiss();

  const std::optional<TalvoBrowserTaskProgress>& progress() const { return progress_; }
  bool hasTask() const { return static_cast<bool>(stop); }

  sigc::signal<void()> progressChanged;

private:
  friend class TalvoBrowserTaskReport;
  void setProgress(std::optional<TalvoBrowserTaskProgress> value);
  void end(std::uint64_t generation, std::optional<TalvoBrowserTaskProgress> value);
  std::vector<std::string> stepsSoFar() const;

  std::optional<TalvoBrowserTaskProgress> progress_;
  std::function<void()> stop;
  std::string runTitle;
  std::uint64_t generation = 0;
  bool running = false;
  runtime::LifetimeToken lifetime;
};
