#pragma once
// A text book's own commands: its contents and bookmarks, its page settings,
// automatic paging and read-aloud. Each is an action of the open book's "book"
// group under one name here: the Book menu and its keys run it by name, and the
// action's enabled state says whether the book takes it now. The Book menu's
// night mode is the window's own switch ("win.toggle-night-mode"), which books follow.
#include "runtime/CommandTable.h"

enum class BookCommand {
  showContents,
  showBookmarks,
  showPageSettings,
  toggleAutoPaging, // a switch: on while the pages turn by themselves
  readAloud,        // starts reading aloud unless it runs, and shows its panel
};

inline constexpr auto bookCommands = runtime::CommandGroup<BookCommand>{"book"}.withRows({
    {BookCommand::showContents, "show-contents"},
    {BookCommand::showBookmarks, "show-bookmarks"},
    {BookCommand::showPageSettings, "show-page-settings"},
    {BookCommand::toggleAutoPaging, "toggle-auto-paging"},
    {BookCommand::readAloud, "read-aloud"},
});
