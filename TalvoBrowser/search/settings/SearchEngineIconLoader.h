#pragma once
// Fetches an engine's site icon for its logo. Nothing is cached: each logo
// asks again when it is built. Icons are small, so the answer is capped in
// size and time, and images of absurd dimensions are refused before they are
// decoded in full.
#include <gtkmm.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "runtime/Cancellable.h"
#include "runtime/HttpClient.h"

class SearchEngineIconLoader {
public:
  static constexpr std::uint64_t maxIconBytes = 512 * 1024;
  static constexpr std::chrono::milliseconds timeout{10000};
  static constexpr int maxIconSide = 1024;

  // Null texture: nothing could be loaded (any failure). Runs on the main loop,
  // never after the request was cancelled.
  using Completion = std::function<void(Glib::RefPtr<Gdk::Texture>)>;

  explicit SearchEngineIconLoader(runtime::HttpClient::Options options = {});
  virtual ~SearchEngineIconLoader();

  virtual void load(const std::string& url, runtime::Cancellable cancellable, Completion completion);

  // The loader every logo uses unless it is given another.
  static std::shared_ptr<SearchEngineIconLoader> shared();
  // Replaces the shared loader (tests install one that never goes online).
  static void setShared(std::shared_ptr<SearchEngineIconLoader> loader);
  // A loader that fails every request at once, without any network use.
  static std::shared_ptr<SearchEngineIconLoader> offline();

  // The image in the bytes, or null when they hold none we can read.
  static Glib::RefPtr<Gdk::Texture> decode(const std::string& bytes);

protected:
  struct OfflineTag {};
  explicit SearchEngineIconLoader(OfflineTag);

private:
  std::unique_ptr<runtime::HttpClient> client;
};
