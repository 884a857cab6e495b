#pragma once
// The window's AI browsing tasks: the task menu (page tool "tasks"), the
// custom task input, which opens an AI tab whose chat runs the instruction,
// and the progress card of the window's one task. The news-anchor task's run
// is not here: its row stays disabled while runNewsAnchor is empty.
#include <functional>
#include <optional>
#include <string>

#include "ai/TalvoAIModels.h"
#include "ai/tasks/TalvoBrowserTaskHost.h"
#include "runtime/LifetimeToken.h"
#include "runtime/ScopedConnection.h"
#include "window/BrowserNewsAnchorTask.h"
#include "window/BrowserPresentationState.h"
#include "window/BrowserScreenHost.h"
#include "window/panels/BrowserPanelHost.h"
#include "workspace/WorkspaceTabs.h"

class BrowserAICenter;

struct BrowserAITasksInputs {
  const BrowserScreenHost& host;
  WorkspaceTabs& tabs;
  // A custom task is a new AI tab about the tab's page whose chat starts with the instruction; a
  // tab that shows an AI chat has no page to work on.
  BrowserAICenter& aiCenter;
  // The built-in news-anchor task's model and the read-aloud it fills.
  TalvoAIStore& aiStore;
  BrowserWebReadAloud& readAloud;
};

class BrowserAITasks {
public:
  // The presenter's inset under the menu.
  static constexpr double menuBottomPadding = 12;

  explicit BrowserAITasks(BrowserAITasksInputs inputs);
  ~BrowserAITasks();
  BrowserAITasks(const BrowserAITasks&) = delete;
  BrowserAITasks& operator=(const BrowserAITasks&) = delete;

  void showTaskMenu();
  void closeTaskMenu();
  void showCustomTask();
  void closeCustomTask();
  // Hides the input, then runs the instruction on the selected page.
  void startCustomTask(const std::string& instruction);
  void runCustomTask(const std::string& instruction);

  // The window's one task and its progress card.
  TalvoBrowserTaskHost& task() { return host; }
  void cancelBrowserTask() { host.cancel(); }
  // The built-in task that reads a front page's articles aloud.
  BrowserNewsAnchorTask& newsAnchor() { return newsAnchor_; }
  void dismissBrowserTaskProgress() { host.dismiss(); }

private:
  void progressChanged();

  BrowserAITasksInputs inputs;
  TalvoBrowserTaskHost host;
  BrowserNewsAnchorTask newsAnchor_;
  runtime::LifetimeToken lifetime;
  runtime::ScopedConnection progressConnection;
};
