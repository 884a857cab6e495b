#pragma once
// The more menu: the browser's global settings and tools in one scrolling
// panel over a dimmed backdrop. It shows the values it is given and runs the
// window's "more" action of every tap; it never changes a setting itself. Most
// entries close the menu first (dismiss, then their action); the native Flash
// row, the text-size buttons and the three links of the foot run theirs alone.
// An entry whose action is disabled or missing is shown disabled.
#include <gtkmm.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "app/icons/TalvoIcon.h"
#include "app/orientation/ScreenOrientationController.h"
#include "app/panels/PanelLayer.h"
#include "palvik/TalvoPalette.h"
#include "panels/MoreMenuCommand.h"
#include "panels/PanelCard.h"
#include "sitesettings/UserAgentSettings.h"

struct TalvoMoreMenuValues {
  UserAgentMode userAgentMode = UserAgentMode::desktop;
  ScreenOrientationMode orientationMode = ScreenOrientationMode::automatic; // not shown
  int accelerationPercent = 100;
  bool isFlashNativeAvailable = true;
  bool isFlashNativeEnabled = false;
  std::string appLanguageName;
  bool isAdBlockEnabled = false;
  bool isUserScriptsEnabled = false;
  bool isTranslationEnabled = false;
  int fontScale = 100;
  bool isScreenshotEnabled = false;
  bool isVirtualControllerAvailable = false; // not shown
  bool isVirtualControllerVisible = false;   // not shown

  bool operator==(const TalvoMoreMenuValues&) const = default;
};

// The window's side of the menu: the command groups its entries run.
struct TalvoMoreMenuCommands {
  WindowCommandGroups<MoreMenuCommand> commands;

  bool offers(MoreMenuEntryCommand command) const { return commands.offers(command); }
  // A switch's entry shows its action's state.
  bool isToggled(MoreMenuEntryCommand command) const { return commands.isToggled(command); }
  bool run(MoreMenuEntryCommand command, GVariant* parameter = nullptr) const {
    return commands.run(command, parameter);
  }
};

// Every control of the menu that reacts to a tap.
enum class MoreMenuEntry {
  identity,
  scripts,
  adBlock,
  acceleration,
  flashNative,
  language,
  defaultBrowser,
  searchSettings,
  webFont,
  decreaseFont,
  increaseFont,
  translate,
  bookmarks,
  bookshelf,
  screenshot,
  night,
  urlScheme,
  clearData,
  feedback,
  privacy,
  terms,
  close
};

// Height of the panel for an area of height h under a top inset t: 260 when
// h − t − 30 is below 260, else that height limited to 738 (690 without the
// native Flash row).
int moreMenuPanelHeight(int areaHeight, int topInset, bool isFlashNativeAvailable);
// min(max(W − 28, 0), 640).
int moreMenuPanelWidth(int areaWidth);
// Whether a point of the area lies outside the centred panel.
bool isOnMoreMenuBackdrop(int areaWidth, int areaHeight, bool isFlashNativeAvailable, double x, double y);
// The title key of a user-agent mode ("userAgent.phone", ...).
std::string_view userAgentModeTitleKey(UserAgentMode mode);

// The command an entry runs: the window's own where one does what it does.
MoreMenuEntryCommand moreMenuEntryCommand(MoreMenuEntry entry);

class TalvoMoreMenuView : public Gtk::Box {
public:
  TalvoMoreMenuView(TalvoMoreMenuValues values, TalvoMoreMenuCommands actions);
  ~TalvoMoreMenuView() override;

  // Shows new values (the menu stays open while the native Flash setting or
  // the text size change).
  void update(TalvoMoreMenuValues values);
  const TalvoMoreMenuValues& values() const { return current; }

  // The control of an entry; nullptr for the native Flash row while it is not offered.
  Gtk::Button* entry(MoreMenuEntry which);
  // The state text of a setting row ("" for rows without one).
  std::string stateText(MoreMenuEntry which) const;
  // The palette colours of a setting row's state text and trailing icon.
  const PaletteColor* stateColor(MoreMenuEntry which) const;
  const PaletteColor* trailingColor(MoreMenuEntry which) const;
  Gtk::Widget& panel() { return card; }
  PanelLayer& layer() { return panelLayer; }

private:
  struct SettingRow {
    std::string_view titleKey;
    Gtk::Button* button = nullptr;
    Gtk::Label* title = nullptr;
    Gtk::Label* state = nullptr;
    TalvoIcon* trailing = nullptr;
    const PaletteColor* stateColor = nullptr;
    const PaletteColor* trailingColor = nullptr;
  };
  struct ToolRow {
    std::string_view titleKey;
    Gtk::Button* button = nullptr;
    Gtk::Label* title = nullptr;
    Gtk::Image* symbol = nullptr;
    Gtk::Image* check = nullptr;
  };

  void build();
  void buildHeader();
  void buildSettingRows();
  void buildToolRows();
  void buildTextSizeAndTranslate();
  void buildTiles();
  void buildFoot();
  SettingRow& addSettingRow(MoreMenuEntry which, std::string_view titleKey, Gtk::Widget& leadingIcon,
                            TalvoIconAsset trailingIcon);
  ToolRow& addToolRow(Gtk::Box& parent, MoreMenuEntry which, std::string_view titleKey, Gtk::Widget& icon);
  Gtk::Button& addLink(MoreMenuEntry which);
  // Runs dismiss and then the entry's command, on the groups held first: dismiss may destroy the menu.
  void closeThen(MoreMenuEntry entry);
  bool offers(MoreMenuEntry entry) const;
  void connect(MoreMenuEntry which, std::function<void()> onClick);
  void applyTexts();
  void refresh();
  void applyBackdrop();

  TalvoMoreMenuValues current;
  TalvoMoreMenuCommands actions;
  std::map<MoreMenuEntry, Gtk::Button*> buttons;
  std::map<MoreMenuEntry, SettingRow> settingRows;
  std::map<MoreMenuEntry, ToolRow> toolRows;
  std::map<MoreMenuEntry, Gtk::Label*> linkTitles;

  Gtk::Box cardFrame; // room for the card's shadow inside the layer's clip
  Gtk::Box card{Gtk::Orientation::VERTICAL};
  Gtk::Box header{Gtk::Orientation::HORIZONTAL, 6};
  Gtk::Label headerTitle;
  Gtk::Button close;
  Gtk::ScrolledWindow scroller;
  Gtk::Box list{Gtk::Orientation::VERTICAL};
  Gtk::Box settingsSection{Gtk::Orientation::VERTICAL};
  Gtk::Box toolsSection{Gtk::Orientation::VERTICAL};
  Gtk::Box textSizeRow{Gtk::Orientation::HORIZONTAL, 10};
  Gtk::Box textSize{Gtk::Orientation::HORIZONTAL};
  Gtk::Button minus;
  Gtk::Label minusLabel{"-"};
  Gtk::Label scaleLabel;
  Gtk::Button plus;
  Gtk::Label plusLabel{"+"};
  Gtk::Button translate;
  Gtk::Label translateTitle;
  Gtk::Grid tiles;
  Gtk::Box foot{Gtk::Orientation::HORIZONTAL};
  PanelLayer panelLayer;
  PanelCardFollowers followers{[this] { applyTexts(); }, [this] { applyBackdrop(); }};
};
