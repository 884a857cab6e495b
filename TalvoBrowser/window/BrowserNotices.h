#pragma once
// The window's short-lived messages: the confirmation toast, the scan toast and
// the input error beside the address toolbar, plus the page-scroll state that
// a message resets so the toolbar shows with it. Main thread only.
//
// Each delayed clearing only acts on the message it was started for (toast
// identifier, scan text, input-error generation), so a newer message is never
// removed by an older timer. The timers die with the model.
#include "foundation/UUID.h"
#include "runtime/MainLoop.h"

#include <sigc++/signal.h>

#include <chrono>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>

struct BrowserConfirmationToastState {
  foundation::UUID id;
  std::string messageKey;
  bool operator==(const BrowserConfirmationToastState&) const = default;
};

struct PageScrollToolbarTracker {
  double accumulator = 0;
  std::optional<unsigned> ignoredDecelerationGestureSequence;
  bool operator==(const PageScrollToolbarTracker&) const = default;
};

// A scanned text is opened as an address only when this holds: no whitespace,
// and either an http(s) URL or a bare host name with a dot.
bool looksLikeWebAddress(std::string_view text);

class BrowserNotices {
public:
  static constexpr std::chrono::milliseconds toastLifetime{2000};
  // A failure that comes seconds after the person asked: long enough to be seen.
  static constexpr std::chrono::milliseconds failureToastLifetime{10000};
  // Long enough to read a file name.
  static constexpr std::chrono::milliseconds storeNoticeLifetime{8000};

  BrowserNotices() = default;
  BrowserNotices(const BrowserNotices&) = delete;
  BrowserNotices& operator=(const BrowserNotices&) = delete;

  const std::optional<BrowserConfirmationToastState>& confirmationToast() const { return confirmation; }
  const std::optional<std::string>& scanToast() const { return scan; }
  // What a store could not save or read, as display text (one line each).
  const std::optional<std::string>& storeNotice() const { return store; }
  const std::optional<std::string>& inputError() const { return inputError_; }
  std::int64_t inputErrorGeneration() const { return generation; }
  const PageScrollToolbarTracker& pageScrollToolbarTracker() const { return tracker; }
  bool isAddressToolbarHiddenByPageScroll() const { return toolbarHidden; }

  // Shows a toast with the localisation key; it goes after its lifetime
  // unless a newer toast replaced it. Returns the new toast.
  BrowserConfirmationToastState showConfirmationToast(std::string messageKey,
                                                      std::chrono::milliseconds lifetime = toastLifetime);
  void showScanToast(std::string text);
  // Adds the line to the store notice unless it already shows it.
  void showStoreNotice(const std::string& line);
  void expireStoreNotice(std::int64_t seenGeneration);
  // The message is display text, not a key. Without a delay it stays until
  // cleared; with one it goes then unless something changed it meanwhile.
  void showInputError(std::string message, std::optional<std::chrono::milliseconds> clearAfter = std::nullopt);
  void clearInputError();

  // What the delayed clearings do when their time is up.
  void expireConfirmationToast(const foundation::UUID& id);
  void expireScanToast(const std::string& text);
  void expireInputError(std::int64_t seenGeneration);

  // Page scrolling hides the toolbar; a message or a commit shows it again.
  void setAddressToolbarHiddenByPageScroll(bool hidden);
  void resetPageScrollTracker() { tracker = {}; }
  void revealAddressToolbarForMessage();

  sigc::signal<void()> confirmationToastChanged;
  sigc::signal<void()> scanToastChanged;
  sigc::signal<void()> storeNoticeChanged;
  sigc::signal<void()> inputErrorChanged;
  sigc::signal<void()> addressToolbarHiddenChanged;

private:
  void keepTimer(runtime::SourceHandle handle);

  std::optional<BrowserConfirmationToastState> confirmation;
  std::optional<std::string> scan;
  std::optional<std::string> store;
  std::int64_t storeGeneration = 0;
  std::optional<std::string> inputError_;
  std::int64_t generation = 0;
  PageScrollToolbarTracker tracker;
  bool toolbarHidden = false;
  std::list<runtime::SourceHandle> timers;
};
