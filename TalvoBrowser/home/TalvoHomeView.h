#pragma once
// The native home page of a tab without an address: the brand line (with a
// badge in private tabs), the shortcuts header with Show all, up to seven
// tiles and the add tile. It owns the two stored shortcut lists and writes
// them back after each edit; over itself it shows the full list, a tile's
// action panel, the shortcut editor and the share sheet, and tells its host
// whether one of those covers it.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser-model/BrowserHistoryEntry.h"
#include "foundation/UUID.h"
#include "home/HomeLayoutWidgets.h"
#include "home/HomeShortcutButton.h"
#include "home/HomeShortcutStorage.h"
#include "home/HomeSponsoredShortcutStore.h"
#include "home/ShortcutContextAction.h"
#include "runtime/LifetimeToken.h"
#include "runtime/ScopedConnection.h"

namespace runtime {
class UserDefaults;
}
struct ReaderBook;
class AllShortcutsView;
class ShortcutContextMenu;
class ShortcutEditorView;

struct ShortcutEditorRequest {
  foundation::UUID id;
  std::optional<HomeShortcut> shortcut; // none: a new one
};

struct ShortcutSharePayload {
  foundation::UUID id;
  HomeShortcut shortcut;
};

// What the home page asks of its window. A question the window leaves
// unanswered gets the answer given here.
class TalvoHomeViewOwner {
public:
  // The visited pages the tiles are chosen from; none here.
  virtual const std::vector<ostrel::BrowserHistoryEntry>& history();
  // A tile's address text, to be submitted like typed input.
  virtual void openShortcut(const std::string& text) {}
  // The bookshelf card under the shortcuts, given the page's width; none here.
  virtual std::unique_ptr<Gtk::Widget> makeBookshelfCard(std::function<double()> availableWidth);
  // Whether the editor, the action panel or the share sheet is up.
  virtual void modalPresentationChanged(bool modal) {}
  // Shows the share sheet for the text; `closed` runs when it goes (here at once).
  virtual void share(const std::string& text, std::function<void()> closed);
  // The app language's tag ("zh-Hans"); here the current one.
  virtual std::string languageTag();

protected:
  ~TalvoHomeViewOwner() = default;
};

struct TalvoHomeViewInputs {
  bool isPrivate = false;
  // Where the lists are kept; the standard defaults when null.
  runtime::UserDefaults* defaults = nullptr;
  HomeShortcutIcon::Services iconServices = {};
  HomeSponsoredShortcutStore* sponsoredStore = nullptr;
};

class TalvoHomeView : public Gtk::Box {
public:
  // The window outlives its home page.
  TalvoHomeView(TalvoHomeViewOwner& actions, TalvoHomeViewInputs inputs);
  ~TalvoHomeView() override;

  // A new privacy or history: the grid is composed again.
  void update(bool isPrivate);
  void refresh();

  // What the grid shows now, and the lists as stored.
  const std::vector<HomeShortcutPreviewItem>& previewItems() const { return items; }
  std::vector<HomeShortcut> catalogShortcuts() const;
  HomeShortcutStorage::Lists storedLists() const;

  // Actions, as the controls run them.
  void showAllShortcuts();
  void leaveAllShortcuts();
  void presentActions(const HomeShortcutPreviewItem& item, HomeRect anchorFrame);
  void performContextAction(ShortcutContextAction action);
  void dismissContextMenu();
  void presentEditor(std::optional<HomeShortcut> shortcut);
  void cancelEditor();
  void saveEditedShortcut(const std::string& title, const std::string& address);

  bool isShowingAllShortcuts() const { return showingAll; }
  bool isModalPresented() const { return editorRequest || context || sharePayload; }
  const std::optional<ShortcutContextPresentation>& contextPresentation() const { return context; }
  const std::optional<ShortcutEditorRequest>& editorPresentation() const { return editorRequest; }
  const std::optional<ShortcutSharePayload>& sharePresentation() const { return sharePayload; }

  std::vector<HomeShortcutButton*> tiles() const;
  AllShortcutsView* allShortcuts() { return allView.get(); }
  ShortcutContextMenu* contextMenu() { return contextView.get(); }
  ShortcutEditorView* editor() { return editorView.get(); }

private:
  void build();
  void applyTexts();
  void rebuildGrid();
  void syncPresentations();
  void refreshSponsored();
  void saveShortcutLists(const HomeShortcutStorage::Lists& lists);
  void sharePresented();
  bool accessibility() const;
  std::string languageTag() const;
  runtime::UserDefaults& defaults() const;

  TalvoHomeViewOwner& actions;
  TalvoHomeViewInputs inputs;
  bool showingAll = false;
  std::optional<ShortcutEditorRequest> editorRequest;
  std::optional<ShortcutContextPresentation> context;
  std::optional<ShortcutSharePayload> sharePayload;
  std::vector<HomeSponsoredShortcut> sponsored;
  std::vector<HomeShortcutPreviewItem> items;
  bool builtForAccessibility = false;
  bool reportedModal = false;
  std::uint64_t sponsoredRun = 0;

  Gtk::Overlay area;
  Gtk::Stack content;
  Gtk::ScrolledWindow homeScroller;
  Gtk::Box column{Gtk::Orientation::VERTICAL};
  Gtk::Box header{Gtk::Orientation::VERTICAL};
  Gtk::Label brand;
  Gtk::Label badge;
  Gtk::Box sectionHeader{Gtk::Orientation::HORIZONTAL};
  Gtk::Label sectionTitle;
  Gtk::Button showAll;
  std::unique_ptr<HomeTileGrid> grid;
  std::unique_ptr<HomeWidthColumn> widthColumn;
  std::unique_ptr<Gtk::Widget> bookshelfCard;
  Gtk::Button* addButton = nullptr;
  Gtk::Label* addLabel = nullptr;
  std::unique_ptr<AllShortcutsView> allView;
  std::unique_ptr<ShortcutContextMenu> contextView;
  std::unique_ptr<ShortcutEditorView> editorView;
  runtime::LifetimeToken lifetime;
  runtime::ConnectionSet connections;
};
