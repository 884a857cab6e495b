#pragma once
// The news-anchor task of the AI task menu: takes the selected tab's page,
// asks the selected AI provider which of its links are articles, reads each
// chosen article in a hidden page (http and https only, with the tab's
// privacy), cuts the texts into read-aloud chunks and starts reading them
// with one chapter per article. Its steps go to the window's task card.
// One task per window: a new start or Cancel stops the one before, which
// then changes nothing of the window's state.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/TalvoAIClient.h"
#include "ai/TalvoAIStore.h"
#include "ai/tasks/TalvoBrowserTaskHost.h"
#include "reader/formats/ReaderDocument.h"
#include "workspace/WorkspaceTabs.h"

// What the task hands to the window's page read-aloud once the articles are in.
class BrowserWebReadAloud;

struct BrowserNewsAnchorTaskInputs {
  WorkspaceTabs& tabs;
  TalvoAIStore& aiStore;
  TalvoBrowserTaskHost& host;
  // Set to the articles, and speaking.
  BrowserWebReadAloud& readAloud;
};

namespace readaloud {
class ReaderSpeechController;
}

class BrowserNewsAnchorTask {
public:
  static constexpr int snapshotTextLength = 2000;
  static constexpr int snapshotLinkCount = 60;
  static constexpr int snapshotHTMLLength = 0;
  static constexpr std::chrono::seconds articleTimeout{20};
  static constexpr int maximumChunkLength = 1200;
  static constexpr std::string_view titleSeparator = ". ";

  explicit BrowserNewsAnchorTask(BrowserNewsAnchorTaskInputs inputs);
  ~BrowserNewsAnchorTask();
  BrowserNewsAnchorTask(const BrowserNewsAnchorTask&) = delete;
  BrowserNewsAnchorTask& operator=(const BrowserNewsAnchorTask&) = delete;

  // Nothing without a selected tab showing a page with an address.
  void start();
  // Tests point the model's requests at their own certificates.
  void setClientOptions(TalvoAIClientOptions options) { clientOptions = options; }

  // The address a hidden article page may load: http and https only.
  static std::optional<foundation::URL> articleAddress(std::string_view href);
  // The read-aloud text of an article: its title, ". " and its text.
  static std::string articleText(const std::string& title, const std::string& text);

private:
  class Run;
  BrowserNewsAnchorTaskInputs inputs;
  TalvoAIClientOptions clientOptions;
  std::unique_ptr<Run> current;
};
