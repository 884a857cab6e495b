/*
 * Puts three panels into the window's registry and runs what they ask for. The task menu and the
 * custom input are shown and hidden through flags in the presentation state. A custom instruction
 * travels from its input through a capture of the selected page to a new AI tab. The progress card
 * follows the task host instead: each change signal sets the card's flag and then updates the
 * panels on show.
 */
#include "window/BrowserAITasks.h"

#include "ai/tasks/TalvoBrowserTaskProgressView.h"
#include "ai/tasks/TalvoCustomTaskInputView.h"
#include "ai/tasks/TalvoTaskMenuView.h"
#include "window/BrowserAICenter.h"
#include "window/BrowserAIPageCapture.h"

// Members are built in the order they are declared, so host exists before the news-anchor task is
// handed it.
BrowserAITasks::BrowserAITasks(BrowserAITasksInputs in)
    : inputs(std::move(in)),
      newsAnchor_({.tabs = inputs.tabs, .aiStore = inputs.aiStore, .host = host, .readAloud = inputs.readAloud}) {
  auto& registry = inputs.host.panels.registry();
  // The closures in all three rows hold this, so the registry must not call them once this object
  // is gone.
  registry.add<TalvoTaskMenuView>(BrowserPanel::taskMenu,
                                  {
                                      .make =
                                          [this] {
                                            return std::make_unique<TalvoTaskMenuView>(TalvoTaskMenuInputs{
                                                .bottomPadding = menuBottomPadding,
                                                .runNewsAnchor =
                                                    [this] {
                                                      // The menu closes, then the task starts.
                                                      closeTaskMenu();
                                                      newsAnchor_.start();
                                                    },
                                                .showCustomTask = [this] { showCustomTask(); },
                                                .dismiss = [this] { closeTaskMenu(); },
                                            });
                                          },
                                  });
  registry.add<TalvoCustomTaskInputView>(
      BrowserPanel::customTask,
      {
          .make =
              [this] {
                return std::make_unique<TalvoCustomTaskInputView>(TalvoCustomTaskInputs{
                    .run = [this](const std::string& instruction) { startCustomTask(instruction); },
                    .dismiss = [this] { closeCustomTask(); },
                });
              },
      });
  registry.add<TalvoBrowserTaskProgressView>(BrowserPanel::browserTaskProgress,
                                             {
                                                 .make = [this]() -> std::unique_ptr<TalvoBrowserTaskProgressView> {
                                                   // The progress is dereferenced just below, so
                                                   // without a task there is no card to make.
                                                   if (!host.progress()) return nullptr;
                                                   return std::make_unique<TalvoBrowserTaskProgressView>(
                                                       *host.progress(),
                                                       TalvoBrowserTaskProgressInputs{
                                                           .cancel = [this] { cancelBrowserTask(); },
                                                           .dismiss = [this] { dismissBrowserTaskProgress(); },
                                                       });
                                                 },
                                                 .update =
                                                     [this](TalvoBrowserTaskProgressView& view) {
                                                       // An empty value is skipped here; hiding the card is
                                                       // the job of progressChanged().
                                                       if (host.progress()) view.update(*host.progress());
                                                     },
                                             });
  // Connected after the rows are added, so a change finds its panel registered.
  progressConnection = host.progressChanged.connect([this] { progressChanged(); });
}

// Page captures still under way were asked for with this token, and their callbacks hold this. The
// progress connection is the last member, so it is destroyed first, while host still exists.
BrowserAITasks::~BrowserAITasks() { lifetime.end(); }

void BrowserAITasks::showTaskMenu() {
  // Keys leave the address field and a toolbar hidden by scrolling comes back.
  inputs.host.clearKeyFocus();
  inputs.host.notices.resetPageScrollTracker();
  inputs.host.notices.setAddressToolbarHiddenByPageScroll(false);
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.show(BrowserPanel::taskMenu); });
}

void BrowserAITasks::closeTaskMenu() {
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::taskMenu); });
}

void BrowserAITasks::showCustomTask() {
  // The input takes the menu's place in one step.
  inputs.host.updatePresentation([](BrowserPresentationState& state) {
    state.hide(BrowserPanel::taskMenu);
    state.show(BrowserPanel::customTask);
  });
}

void BrowserAITasks::closeCustomTask() {
  inputs.host.updatePresentation([](BrowserPresentationState& state) { state.hide(BrowserPanel::customTask); });
}

// The input closes for an empty instruction too, because the check for that sits in
// runCustomTask().
void BrowserAITasks::startCustomTask(const std::string& instruction) {
  closeCustomTask();
  runCustomTask(instruction);
}

void BrowserAITasks::runCustomTask(const std::string& instruction) {
  if (instruction.empty()) return;
  const auto request = selectedAIPageCapture(inputs.tabs);
  // Without a page and address, or on a tab that shows a chat, the instruction is dropped and no
  // tab opens.
  if (!request || inputs.aiCenter.hasAITab(request->tabID)) return;
  const auto tab = inputs.tabs.session().tab(request->tabID);
  // Read at the time of the request and carried by value, so the callback need not look the tab up
  // again.
  const bool isPrivate = tab && tab->privacy == ostrel::TabPrivacy::privateBrowsing;
  captureAIPageContext(
      inputs.tabs, lifetime, *request,
      [this, instruction, isPrivate, page = request->page, tabID = request->tabID](TalvoAIPageContext context) {
        // The raw pointer has waited through the snapshot. It may be dereferenced because
        // captureAIPageContext() calls back only after finding that the workspace still returns
        // this same page for the tab.
        inputs.aiCenter.openCustomTaskTab(std::move(context), instruction, isPrivate, *page, tabID);
      });
}

// The first value turns the flag on and brings up the card. A second value leaves the flag at
// true, so it reaches the card only through updateShown(). An emptied value turns the flag off.
void BrowserAITasks::progressChanged() {
  const bool shown = host.progress().has_value();
  inputs.host.updatePresentation(
      [shown](BrowserPresentationState& state) { state.setShowing(BrowserPanel::browserTaskProgress, shown); });
  // A shown card follows the new value.
  inputs.host.panels.updateShown();
}
