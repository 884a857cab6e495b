#pragma once
// The application object: one delegate, the menu bar, and windows that are
// reopened at start with their scene identifiers. URLs handed to the program
// (command line, D-Bus activation, the "talvo" scheme handler) go to the
// active window's queue, or to a new window's.
#include <gtkmm.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/launch/AppCommandLine.h"
#include "app/scene/TalvoAppDelegate.h"
#include "app/scene/WindowSceneList.h"
#include "ledrum/BrowserSceneSessionStore.h"
#include "runtime/DataFolderLock.h"
#include "runtime/ScopedConnection.h"

class TalvoBrowserWindow;

class TalvoBrowserApp : public Gtk::Application {
public:
  static constexpr const char* applicationID = "org.talvobrowser.TalvoBrowser";

  // A private data folder (TALVO_HOME) is an instance of its own: the program
  // started again on the same folder hands its files and windows to the one
  // running there, never to the user's browser. Without one, applicationID.
  static std::string applicationIDForHome(const char* home);

  // id: another application id lets a second instance live in one process (tests).
  static Glib::RefPtr<TalvoBrowserApp> create(const std::string& id = applicationID);
  ~TalvoBrowserApp() override;

  TalvoBrowserWindow& openWindow(std::optional<std::string> sceneIdentifier = std::nullopt);
  std::vector<TalvoBrowserWindow*> browserWindows() const;
  const TalvoAppDelegate& delegate() const { return appDelegate; }
  // The identifiers that the next start reopens.
  const std::vector<std::string>& savedScenes() const { return openScenes; }

  // Hands URL texts to the active window (restoring or opening one first).
  void openURLs(const std::vector<std::string>& urls);
  // Another program holds the data folder: this one said so and touched nothing.
  bool foundFolderInUse() const { return folderHolder.has_value(); }

protected:
  explicit TalvoBrowserApp(const std::string& id);
  void on_startup() override;
  void on_activate() override;
  void on_open(const type_vec_files& files, const Glib::ustring& hint) override;
  void on_shutdown() override;
  int on_handle_local_options(const Glib::RefPtr<Glib::VariantDict>& options);

private:
  // Opens the saved windows, or one new window, when none is open; false when
  // windows were open already. beforeShowingLast runs on the last one before it shows.
  bool restoreWindows(const std::function<void(TalvoBrowserWindow&)>& beforeShowingLast = nullptr);
  void applyLanguage();
  // A window in private browsing beside the open ones.
  void openPrivateWindow();
  void saveScenes();
  // From here on, closing windows keeps them listed with their snapshots.
  void beginQuitting();
  void forgetSnapshot(const std::string& scene, const TalvoBrowserWindow* closing);
  // Before the program ends: what a store could not write is tried once more;
  // what still fails is said in the window, which stays open this once.
  bool holdQuitForUnsavedData(TalvoBrowserWindow* window);
  // Ctrl+Q once nothing holds it, and a stop signal: every window closes
  // listed for the next start, and the stores are written on the way out.
  void quitSavingEverything();
  // Ctrl+Q: the pages of each window are asked in turn whether they may be
  // left, and the program quits once all let go; Stay on one keeps everything.
  void quitOnceEveryPageLetsGo();
  void askWindowsInTurn(unsigned round, std::vector<std::string> scenes);
  TalvoBrowserWindow* windowOfScene(const std::string& scene) const;
  // Every write still queued (stores and settings) is on disk.
  static void flushStores();
  // A stop signal (logout, kill, Ctrl+C in a terminal) quits like Ctrl+Q.
  void listenForStopSignals();
  void tellFolderInUse(pid_t holder);

  TalvoAppDelegate appDelegate;
  WindowSceneList sceneList{WindowSceneList::defaultPath()};
  std::vector<std::string> openScenes;
  ledrum::BrowserSceneSessionStore sceneSessions;
  std::set<const TalvoBrowserWindow*> closedScenes; // closed for good, not yet deleted
  std::map<TalvoBrowserWindow*, sigc::connection> pendingDeletes;
  bool quitting = false;
  bool toldUnsavedAtQuit = false;
  // Windows whose pages let them close; their next close goes through.
  std::set<const TalvoBrowserWindow*> pagesLetGo;
  // The quit being asked: a later Ctrl+Q asks again in its place.
  unsigned quitRound = 0;
  // What the command line asked of this process once its windows are back.
  AppLaunchRequest launchRequest;
  runtime::ScopedConnection languageConnection;
  std::optional<runtime::DataFolderLock> folderLock;
  std::optional<pid_t> folderHolder; // set when another program holds the folder
  std::unique_ptr<Gtk::MessageDialog> folderInUseAlert;
  std::vector<guint> stopSignalSources;
};
