#pragma once
// The site controls: the site's host, the page's text size stepped in tens,
// translation, user agent, user scripts, content blocking and acceleration as
// status tiles, and eight page actions. It shows the values it is given and
// reports each tap to its owner by name; only the share tile opens something
// itself (the share sheet). An action its owner does not offer disables its
// control.
#include <gtkmm.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/icons/TalvoIconAsset.h"
#include "app/panels/PanelCard.h"
#include "app/panels/PanelLayer.h"
#include "foundation/URL.h"
#include "runtime/ScopedConnection.h"
#include "sitesettings/UserAgentSettings.h"

// min(W − 32, 640) wide, min(640, max(H − 32, 1)) high.
PanelSize siteControlsPanelSize(int areaWidth, int areaHeight);

// The header's text: the whole host, or the whole address when it has none.
std::string siteControlsTitle(const foundation::URL& url);

struct TalvoSiteControlsValues {
  foundation::URL url;
  int fontScale = 100;
  UserAgentMode userAgentMode = UserAgentMode::desktop;
  bool userAgentDiffersFromGlobal = false;
  int accelerationPercent = 100;
  bool isAdBlockEnabled = false;
  bool isUserScriptsEnabled = false;
  bool userScriptsDifferFromGlobal = false;
  bool isTranslationEnabled = false;
  bool operator==(const TalvoSiteControlsValues&) const = default;
};

// What a control of the site controls asks for.
enum class SiteControlsAction {
  showUserAgent,
  showUserScripts,
  showAcceleration,
  showAdBlock,
  showTranslation,
  decreaseFont,
  increaseFont,
  clearData,
  showAI,
  addBookmark,
  readAloud,
  findPage,
  addHome,
  reload,
  dismiss,
};

// The owner's answers for the address shown when they were handed over.
class TalvoSiteControlsOwner {
public:
  virtual ~TalvoSiteControlsOwner() = default;
  // False for a screen the window has not got: its control is disabled.
  virtual bool offers(SiteControlsAction action) const = 0;
  virtual void run(SiteControlsAction action) = 0;
};

class TalvoSiteControlsView : public Gtk::Box {
public:
  TalvoSiteControlsView(TalvoSiteControlsValues values, std::shared_ptr<TalvoSiteControlsOwner> actions);
  ~TalvoSiteControlsView() override;

  // The values after the window stored a choice (or stepped the text size).
  void update(const TalvoSiteControlsValues& values);
  const TalvoSiteControlsValues& values() const { return shown; }
  // Actions carry the values of the moment they were made.
  void setActions(std::shared_ptr<TalvoSiteControlsOwner> actions);

  Gtk::Widget& panel() { return card; }
  PanelLayer& layer() { return panelLayer; }

private:
  struct StatusTile {
    Gtk::Button* button = nullptr;
    Gtk::Label* title = nullptr;
    Gtk::Label* value = nullptr;
  };

  void build();
  Gtk::Button& actionButton(const char* name, SiteControlsAction action);
  StatusTile makeStatusTile(const char* name, TalvoIconAsset icon, SiteControlsAction action);
  // No action: the share tile, which opens the share sheet itself.
  Gtk::Widget& makeActionTile(const char* name, TalvoIconAsset icon, const char* titleKey,
                              std::optional<SiteControlsAction> action);
  void applyTexts();
  void refresh();
  void run(SiteControlsAction action);

  TalvoSiteControlsValues shown;
  std::shared_ptr<TalvoSiteControlsOwner> actions;

  Gtk::Box cardFrame;
  PanelCard card{{.headerSpacing = 8,
                  .headerMargin = 16,
                  .contentSpacing = 12,
                  .contentMargin = 16,
                  .close = PanelCard::Close::symbol}};
  Gtk::Label& host = card.title();
  Gtk::Button& close = card.closeButton();
  Gtk::Box& content = card.content();
  Gtk::Button decrease, increase;
  Gtk::Label fontValue;
  Gtk::Button translate;
  Gtk::Label translateTitle;
  StatusTile userAgentTile, scriptsTile, adBlockTile, accelerationTile;
  Gtk::Grid actionGrid;
  // Action tiles and their title keys, re-texted on a language change.
  std::map<Gtk::Label*, const char*> actionTitles;
  std::map<Gtk::Widget*, SiteControlsAction> actionControls;
  Gtk::Widget* shareTile = nullptr;
  PanelLayer panelLayer;
  runtime::ScopedConnection languageConnection;
};
