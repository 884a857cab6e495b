#pragma once
// The reader over the whole window: the presentation view for the book the
// window opened, and the bridge that turns the reader's close command into the
// window's Close (Ctrl+W) while it is shown.
#include <gtkmm/widget.h>

#include <functional>
#include <memory>
#include <optional>

#include "chrome/commands/DesktopReaderCommandCollector.h"
#include "reader/library/ReaderLibraryStore.h"
#include "runtime/LifetimeToken.h"
#include "runtime/ScopedConnection.h"
#include "tabs/WindowOverviewModels.h"
#include "window/BrowserReaderSession.h"
#include "window/BrowserScreenHost.h"
#include "window/panels/BrowserPanelHost.h"

class BrowserDownloadsSection;
class BrowserReaderBookshelf;
class ReaderPresentationView;

struct BrowserReaderCoverInputs {
  const BrowserScreenHost& host;
  ReaderLibraryStore& library;
  // The book shown, if any; the cover follows its changes and closes it.
  BrowserReaderSession& session;
  // The window's downloads list, shown inside the reader by its downloads button.
  BrowserDownloadsSection& downloads;
  // The window's bookshelf; the reader closes first.
  BrowserReaderBookshelf& bookshelf;
};

class BrowserReaderCover {
public:
  explicit BrowserReaderCover(BrowserReaderCoverInputs inputs);
  ~BrowserReaderCover();
  BrowserReaderCover(const BrowserReaderCover&) = delete;
  BrowserReaderCover& operator=(const BrowserReaderCover&) = delete;

  // Close (and later Find) of the reader shown now.
  std::optional<DesktopReaderCommandContext> readerContext() const { return commands.readerContext(false); }
  ReaderPresentationView* shownView() const;

private:
  // A reader was presented, replaced or closed.
  void readerPresentationChanged();
  void registerPanel();
  std::function<std::optional<WindowOverviewConfiguration>()> overviewProvider();
  std::function<std::int64_t()> windowCountProvider();
  std::function<void()> bookshelfAction();

  BrowserReaderCoverInputs inputs;
  DesktopReaderCommandCollector commands;
  runtime::LifetimeToken lifetime;
  runtime::ScopedConnection presentationChanged;
};
