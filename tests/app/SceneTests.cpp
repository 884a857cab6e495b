/*
 * Runs the browser's scenes, windows and application against real GTK windows, partly through X11
 * tools. A scene shows either the consent page or the browser's root view, depending on the system
 * locale and the stored acceptance, and URLs opened before consent wait in its queue. The
 * application saves a list of its windows' identifiers and reopens them on the next start.
 * Defaults and environment are shared by the whole process, so the fixture resets them around each
 * test, and the tests set the locale before they make a scene or an application.
 */
#include <gtest/gtest.h>

#include "Shortcuts.h"
#include "app/consent/ConsentGate.h"
#include "app/consent/TalvoPrivacyConsentView.h"
#include "app/scene/TalvoBrowserApp.h"
#include "app/scene/TalvoBrowserSceneView.h"
#include "app/scene/TalvoBrowserWindow.h"
#include "app/scene/WindowSceneList.h"
#include "language/AppLanguage.h"
#include "ledrum/StoreFileSlot.h"
#include "runtime/StoreReports.h"
#include "runtime/UserDefaults.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"
#include "support/SettingsReset.h"
#include "support/TempTalvoHome.h"
#include "support/Xdotool.h"
#include "window/BrowserRootView.h"

// Last: the X headers' macros would clash with the project's names.
#include <gdk/x11/gdkx.h>

using testsupport::namedButton;

namespace {

// Each test gets fresh defaults and a system locale of its choice.
class SceneTest : public ::testing::Test {
protected:
  void SetUp() override { runtime::UserDefaults::resetStandard(); }
  void TearDown() override {
    // The environment outlives the fixture, so the locale would otherwise reach later tests.
    g_unsetenv("LC_ALL");
    testsupport::resetSettingsOnceClosedWindowsAreGone();
  }
  void systemLocale(const char* locale) {
    // LANGUAGE outranks LC_ALL for message languages in gettext and GLib, so it is emptied to let
    // LC_ALL decide.
    g_setenv("LANGUAGE", "", TRUE);
    g_setenv("LC_ALL", locale, TRUE);
  }
  // Built before SetUp and destroyed after TearDown, so both run while the temporary home exists.
  testsupport::TempTalvoHome home;
};

// Taking a URL from a copy leaves the scene's own queue as it was, so a test can look without
// consuming.
ostrel::BrowserIncomingURLQueue copyOf(const ostrel::BrowserIncomingURLQueue& queue) { return queue; }

// The minimum size the window manager is given for the X window (xprop's WM_NORMAL_HINTS).
std::pair<int, int> minimumSizeHint(const std::string& xid) {
  std::string out;
  try {
    Glib::spawn_sync("", std::vector<std::string>{"xprop", "-id", xid, "WM_NORMAL_HINTS"},
                     Glib::SpawnFlags::SEARCH_PATH, {}, &out);
  } catch (const Glib::Error& error) {
    ADD_FAILURE() << "xprop: " << error.what();
  }
  // Both stay 0 if xprop fails or prints no such hint, which the callers' waiting conditions treat
  // as not there yet.
  int width = 0;
  int height = 0;
  if (const auto at = out.find("minimum size: "); at != std::string::npos)
    std::sscanf(out.c_str() + at, "minimum size: %d by %d", &width, &height);
  return {width, height};
}

// The smallest size the window's content accepts, as GTK hands it to the window manager.
std::pair<int, int> minimumSize(Gtk::Window& window) {
  int width = 0;
  int height = 0;
  int natural = 0;
  int baseline = 0;
  // The height is measured for the minimum width, since wrapped content may need more height when
  // it is narrow. The natural sizes and baselines are discarded.
  window.measure(Gtk::Orientation::HORIZONTAL, -1, width, natural, baseline, baseline);
  window.measure(Gtk::Orientation::VERTICAL, width, height, natural, baseline, baseline);
  return {width, height};
}

TEST_F(SceneTest, ConsentShowsForMainlandChineseAndUrlsWaitUntilAgree) {
  systemLocale("zh_CN.UTF-8");
  Gtk::Window window;
  auto* scene = Gtk::make_managed<TalvoBrowserSceneView>();
  // This scene is not put in a window: it shows that acceptance reaches scenes other than the one
  // clicked.
  TalvoBrowserSceneView other;
  window.set_child(*scene);
  window.present();
  ASSERT_TRUE(scene->showsConsent());
  ASSERT_TRUE(other.showsConsent());

  const auto url = foundation::URL::parse("https://talvobrowser.example/page").value();
  scene->openURL(url);
  auto waiting = copyOf(scene->incomingURLs());
  EXPECT_EQ(waiting.takeNext(true), url);

  click(namedButton(*scene->consent(), "consent.decline"));
  EXPECT_TRUE(scene->consent()->isShowingDeclineNotice());
  // Cancelling the notice must neither accept nor close the consent page.
  scene->consent()->declineNoticeDialogForTesting()->response(Gtk::ResponseType::CANCEL);
  EXPECT_FALSE(runtime::UserDefaults::standard().boolValue(privacyConsentAcceptedKey));
  EXPECT_TRUE(scene->showsConsent());

  click(namedButton(*scene->consent(), "consent.agree"));
  EXPECT_TRUE(runtime::UserDefaults::standard().boolValue(privacyConsentAcceptedKey));
  EXPECT_FALSE(scene->showsConsent());
  EXPECT_FALSE(other.showsConsent()); // every window passes the gate at once
  ASSERT_NE(scene->rootView(), nullptr);
  // The URL opened before consent was still in the queue, so the new root view loads it.
  TALVO_WAIT_UNTIL(scene->rootView()->pageArea().shownURL() == url.string());
  window.close();
}

TEST_F(SceneTest, OtherLocalesAndTheProgramsOwnLanguageNeverShowConsent) {
  // zh_SG is Chinese too, but its region is not mainland China; C names no region at all.
  for (const char* locale : {"zh_TW.UTF-8", "en_US.UTF-8", "zh_SG.UTF-8", "C"}) {
    systemLocale(locale);
    TalvoBrowserSceneView scene;
    EXPECT_FALSE(scene.showsConsent()) << locale;
    EXPECT_NE(scene.rootView(), nullptr);
  }
  systemLocale("en_US.UTF-8");
  // Sets the program's language only; the gate goes by the system locale, which is still en_US.
  runtime::UserDefaults::standard().setString(AppLanguage::storedTagKey, "zh-Hans");
  TalvoBrowserSceneView scene;
  EXPECT_FALSE(scene.showsConsent());
}

TEST_F(SceneTest, ConsentLinksOpenTheDocumentOverThePage) {
  systemLocale("zh_CN.UTF-8");
  Gtk::Window window;
  TalvoPrivacyConsentView consent([] {});
  window.set_child(consent);
  window.present();
  consent.showLegalDocument(TalvoLegalDocument::terms);
  ASSERT_NE(consent.legalDocumentView(), nullptr);
  EXPECT_EQ(consent.legalDocumentView()->document(), TalvoLegalDocument::terms);
  click(namedButton(*consent.legalDocumentView(), "legal.close"));
  TALVO_WAIT_UNTIL(consent.legalDocumentView() == nullptr);
  EXPECT_FALSE(consent.legalDocument().has_value());
  window.unset_child();
  window.close();
}

TEST_F(SceneTest, WindowsNeverShrinkBelowTheirMinimumSize) {
  systemLocale("en_US.UTF-8");
  auto app = TalvoBrowserApp::create("org.talvobrowser.TalvoBrowser.MinimumSize");
  ASSERT_TRUE(app->register_application());
  auto& window = app->openWindow();
  window.present();
  TALVO_WAIT_UNTIL(window.get_width() > 0 && minimumSize(window).first >= 640);
  EXPECT_GE(minimumSize(window).second, 480);

  // Asked for less by the program, it stays at its minimum, which the window manager is told.
  window.set_default_size(300, 200);
  TALVO_WAIT_UNTIL(window.get_width() >= 640 && window.get_height() >= 480);
  // The X window exists only once the GTK window is realised, so this must follow the waits above.
  // The call is valid only on GTK's X11 backend.
  const auto xid = std::to_string(gdk_x11_surface_get_xid(window.get_surface()->gobj()));
  TALVO_WAIT_UNTIL(minimumSizeHint(xid).first >= 640 && minimumSizeHint(xid).second >= 480);
  // Forced smaller behind the window manager's back (none runs here, so the X
  // server does it): no harm done, the window still follows a size it accepts.
  ASSERT_TRUE(testsupport::xdotool({"windowsize", xid, "320", "240"}));
  testsupport::spinFor(std::chrono::milliseconds(300));
  ASSERT_TRUE(testsupport::xdotool({"windowsize", xid, "900", "700"}));
  TALVO_WAIT_UNTIL(window.get_width() == 900 && window.get_height() == 700);
  window.close();
  TALVO_WAIT_UNTIL(app->get_windows().empty());

  // The first-run consent page holds the same minimum.
  systemLocale("zh_CN.UTF-8");
  Gtk::Window consentWindow;
  consentWindow.set_default_size(300, 200);
  // Placed in a plain Gtk::Window, so the minimum must come from the scene's content and not from
  // the browser's window class.
  consentWindow.set_child(*Gtk::make_managed<TalvoBrowserSceneView>());
  consentWindow.present();
  TALVO_WAIT_UNTIL(consentWindow.get_width() >= 640 && consentWindow.get_height() >= 480);
  consentWindow.close();
}

TEST_F(SceneTest, WindowListIsSavedAndReadBack) {
  testsupport::TempFolder folder;
  WindowSceneList list(folder.path() / "window-scenes.json");
  EXPECT_TRUE(list.load().empty());
  const std::vector<std::string> scenes{"0F8FAD5B-D9CB-469F-A165-70867728950E", "7C9E6679-7425-40DE-944B-E07FC1F90AE7"};
  list.save(scenes);
  EXPECT_EQ(list.load(), scenes);

  // Written on a worker thread: it lands before the file is spoilt by hand.
  ledrum::detail::FileSlot::flushAll();
  folder.write("window-scenes.json", "{ not json");
  EXPECT_TRUE(list.load().empty());
  ASSERT_TRUE(list.movedAsidePath().has_value());
  EXPECT_TRUE(std::filesystem::exists(*list.movedAsidePath()));

  // A damaged name costs only its window; the notice counts the others.
  (void)testsupport::runQueuedWork();
  (void)runtime::takeStoreNotices();
  // The byte ff is never valid UTF-8, so the middle one of the three names is damaged and the two
  // around it must be kept in order.
  folder.write("window-scenes.json", "{\"scenes\": [\"" + scenes[0] + "\", \"\xff\", \"" + scenes[1] + "\"]}");
  EXPECT_EQ(list.load(), scenes);
  ASSERT_TRUE(list.movedAsidePath().has_value());
  EXPECT_TRUE(testsupport::runQueuedWork());
  const auto notices = runtime::takeStoreNotices();
  // One notice only, because those from the first damaged file were taken before this one was
  // written.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].kept, 2u);
}

TEST_F(SceneTest, ApplicationReopensWindowsAndAppliesTheLanguageLive) {
  systemLocale("en_US.UTF-8");
  auto app = TalvoBrowserApp::create();
  ASSERT_TRUE(app->register_application());
  EXPECT_EQ(app->delegate().preparedCount(), 1);
  EXPECT_EQ(app->delegate().supportedInterfaceOrientations(nullptr), unsigned(interfaceOrientationPortrait));

  app->openURLs({"talvo://open?url=https%3A%2F%2Ftalvobrowser.example%2F"});
  ASSERT_EQ(app->browserWindows().size(), 1u);
  auto first = copyOf(app->browserWindows()[0]->sceneView().incomingURLs());
  (void)first;
  auto& second = app->openWindow();
  second.present();
  // Listed once it has drawn: the list's disk flush waits for the window's first frame.
  TALVO_WAIT_UNTIL(WindowSceneList(WindowSceneList::defaultPath()).load().size() == 2u);
  second.close();
  TALVO_WAIT_UNTIL(app->browserWindows().size() == 1u);
  // Closing one window while another stays open takes it off the list.
  const auto saved = WindowSceneList(WindowSceneList::defaultPath()).load();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0], app->browserWindows()[0]->sceneIdentifier());

  // The menu bar is rebuilt in the new language.
  auto menuLabels = [&] {
    // Asked for again on each call, so a model replaced by a language change is not missed.
    auto model = app->get_menubar();
    std::vector<std::string> labels;
    for (int i = 0; model && i < g_menu_model_get_n_items(model->gobj()); ++i) {
      gchar* label = nullptr;
      if (g_menu_model_get_item_attribute(model->gobj(), i, G_MENU_ATTRIBUTE_LABEL, "s", &label))
        labels.push_back(label);
      // The label is a copy owned by the caller; g_free also accepts the null left when an item
      // has none.
      g_free(label);
    }
    return labels;
  };
  auto hasLabel = [](const std::vector<std::string>& labels, const std::string& label) {
    return std::find(labels.begin(), labels.end(), label) != labels.end();
  };
  EXPECT_TRUE(hasLabel(menuLabels(), "_File"));
  runtime::UserDefaults::standard().setString(AppLanguage::storedTagKey, "zh-Hans");
  // No main loop turn lies between storing the tag and this check, so the menu must be rebuilt
  // before setString returns.
  EXPECT_TRUE(hasLabel(menuLabels(), "文件(_F)"));
  EXPECT_EQ(Gtk::Widget::get_default_direction(), Gtk::TextDirection::LTR);
  runtime::UserDefaults::standard().setString(AppLanguage::storedTagKey, "ar");
  EXPECT_EQ(Gtk::Widget::get_default_direction(), Gtk::TextDirection::RTL);
  // An empty tag means no choice, so the direction follows the en_US system locale again.
  runtime::UserDefaults::standard().setString(AppLanguage::storedTagKey, "");
  EXPECT_EQ(Gtk::Widget::get_default_direction(), Gtk::TextDirection::LTR);

  // A second start reopens the saved window with its identifier.
  for (auto* window : app->browserWindows()) window->close();
  TALVO_WAIT_UNTIL(app->get_windows().empty());
  // Closing the last window leaves its entry on the list, unlike closing one of two above;
  // otherwise nothing would be left to reopen.
  EXPECT_EQ(WindowSceneList(WindowSceneList::defaultPath()).load(), saved);
  // The first application object is still alive with the default ID, so the second one gets its
  // own.
  auto again = TalvoBrowserApp::create("org.talvobrowser.TalvoBrowser.SecondStart");
  ASSERT_TRUE(again->register_application());
  again->activate();
  ASSERT_EQ(again->browserWindows().size(), 1u);
  EXPECT_EQ(again->browserWindows()[0]->sceneIdentifier(), saved[0]);
  for (auto* window : again->browserWindows()) window->close();
  TALVO_WAIT_UNTIL(again->get_windows().empty());
}

} // namespace
