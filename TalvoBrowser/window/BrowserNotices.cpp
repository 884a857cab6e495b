/*
 * Holds the window's messages and takes them away again after a delay. Showing a message stores it
 * and emits its signal, and a timer kept here later calls the matching expire method with the
 * identifier, text or generation it was started with. Toasts and new store notice lines also bring
 * the address toolbar back; an input error does not.
 */
#include "window/BrowserNotices.h"

#include "foundation/AsciiText.h"
#include "foundation/URL.h"

#include <glib.h>

#include <algorithm>

bool looksLikeWebAddress(std::string_view text) {
  // Must come first: the GLib calls in the loop below need valid UTF-8.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return false;
  for (const char* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p)) {
    if (g_unichar_isspace(g_utf8_get_char(p))) return false;
  }
  if (auto url = foundation::URL::parse(text)) {
    // A scheme settles the answer here, so "ftp" is refused whatever follows it. Only text without
    // one goes on to the host name test.
    if (auto scheme = url->scheme()) {
      const std::string lower = foundation::asciiLowercased(*scheme);
      return lower == "http" || lower == "https";
    }
  }
  if (text.find('.') == std::string_view::npos) return false;
  auto withScheme = foundation::URL::parse("https://" + std::string(text));
  if (!withScheme) return false;
  // The dot must be in the host, not just anywhere: "readme/a.txt" has a dot, but its host is
  // "readme".
  auto host = withScheme->host();
  return host && host->find('.') != std::string::npos;
}

void BrowserNotices::keepTimer(runtime::SourceHandle handle) {
  // Finished timers are swept out whenever one is added, which keeps the list from growing.
  timers.remove_if([](const runtime::SourceHandle& timer) { return !timer.isActive(); });
  timers.push_back(std::move(handle));
}

BrowserConfirmationToastState BrowserNotices::showConfirmationToast(std::string messageKey,
                                                                    std::chrono::milliseconds lifetime) {
  // The random identifier tells two toasts with the same key apart, so the first one's timer
  // leaves the second alone.
  BrowserConfirmationToastState state{foundation::UUID::random(), std::move(messageKey)};
  revealAddressToolbarForMessage();
  confirmation = state;
  confirmationToastChanged.emit();
  keepTimer(runtime::runAfter(lifetime, [this, id = state.id] { expireConfirmationToast(id); }));
  return state;
}

void BrowserNotices::showScanToast(std::string text) {
  revealAddressToolbarForMessage();
  scan = text;
  scanToastChanged.emit();
  keepTimer(runtime::runAfter(toastLifetime, [this, text = std::move(text)] { expireScanToast(text); }));
}

void BrowserNotices::showStoreNotice(const std::string& line) {
  // Looks for the line as a whole: alone, first, last or between line breaks. "a.txt" is therefore
  // not taken for part of "data.txt". A repeated line starts no new timer.
  if (store && (*store == line || store->starts_with(line + "\n") || store->ends_with("\n" + line) ||
                store->find("\n" + line + "\n") != std::string::npos))
    return;
  revealAddressToolbarForMessage();
  store = store ? *store + "\n" + line : line;
  // A new line outdates the earlier timers, so the lines go together. With lines added at 0 and 5
  // seconds, both go at 13.
  const auto seen = ++storeGeneration;
  storeNoticeChanged.emit();
  keepTimer(runtime::runAfter(storeNoticeLifetime, [this, seen] { expireStoreNotice(seen); }));
}

void BrowserNotices::expireStoreNotice(std::int64_t seenGeneration) {
  if (!store || storeGeneration != seenGeneration) return;
  store.reset();
  storeNoticeChanged.emit();
}

void BrowserNotices::showInputError(std::string message, std::optional<std::chrono::milliseconds> clearAfter) {
  // Raised even without a delay, so an older timer cannot remove a message meant to stay.
  const auto seen = ++generation;
  inputError_ = std::move(message);
  inputErrorChanged.emit();
  if (clearAfter) keepTimer(runtime::runAfter(*clearAfter, [this, seen] { expireInputError(seen); }));
}

void BrowserNotices::clearInputError() {
  ++generation;
  inputError_.reset();
  inputErrorChanged.emit();
}

void BrowserNotices::expireConfirmationToast(const foundation::UUID& id) {
  if (!confirmation || confirmation->id != id) return;
  confirmation.reset();
  confirmationToastChanged.emit();
}

void BrowserNotices::expireScanToast(const std::string& text) {
  if (!scan || *scan != text) return;
  scan.reset();
  scanToastChanged.emit();
}

void BrowserNotices::expireInputError(std::int64_t seenGeneration) {
  if (generation == seenGeneration) clearInputError();
}

void BrowserNotices::setAddressToolbarHiddenByPageScroll(bool hidden) {
  if (toolbarHidden == hidden) return;
  toolbarHidden = hidden;
  addressToolbarHiddenChanged.emit();
}

void BrowserNotices::revealAddressToolbarForMessage() {
  // Reset before the signal, so handlers find the tracker at zero, and also when the toolbar
  // already shows.
  resetPageScrollTracker();
  setAddressToolbarHiddenByPageScroll(false);
}
