#pragma once
// The update run of the ad-block screen: from the update button to the end of
// the run's downloads. Keeps the progress dialog up while any download of the
// run is running and for at least 1.2 s, requests the downloads 0.15 s after
// the dialog opens, and lets late timers of a cancelled or replaced run do
// nothing. View state of the screen; main thread only, no GTK.
#include <sigc++/signal.h>

#include <chrono>
#include <functional>
#include <list>
#include <optional>
#include <set>
#include <string>

#include "contentblocking/AdBlockState.h"
#include "foundation/UUID.h"
#include "runtime/MainLoop.h"

class AdBlockUpdateRun {
public:
  using IDs = std::set<std::string>;

  struct Callbacks {
    std::function<void(const IDs&)> updateSubscriptions;
    std::function<void(const IDs&)> cancelSubscriptionUpdates;
    std::function<void(const std::string&)> showToast; // the text to show
  };

  static constexpr std::chrono::milliseconds startDelay{150};
  static constexpr std::chrono::milliseconds minimumDuration{1200};

  explicit AdBlockUpdateRun(Callbacks callbacks);

  // The update button: the subscriptions on in the edited scope.
  void startUpdateRun(const AdBlockSelection& selection);
  // The downloading set the window passes in; checks whether the run is done.
  void setDownloadingIDs(IDs ids);
  void finishUpdateRunIfDone(const IDs& downloadingIDs);
  // The progress dialog's Cancel.
  void cancelUpdateRun();

  bool isActive() const { return !updatingIDs.empty(); }
  const IDs& runIDs() const { return updatingIDs; }
  int total() const { return updatingTotal; }
  // Finished downloads of the run, for the dialog's counter.
  int finishedCount() const;

  // After any change of the run's fields.
  sigc::signal<void()>& signalChanged() { return changed; }

private:
  void endRun();
  void schedule(std::chrono::milliseconds delay, std::function<void()> action);

  Callbacks callbacks;
  IDs downloadingIDs;
  IDs updatingIDs;
  int updatingTotal = 0;
  std::optional<std::chrono::steady_clock::time_point> updateStartedAt;
  std::optional<foundation::UUID> updateRequestID;
  // Timers die with the screen, so none can fire into a closed one.
  std::list<runtime::SourceHandle> timers;
  sigc::signal<void()> changed;
};
