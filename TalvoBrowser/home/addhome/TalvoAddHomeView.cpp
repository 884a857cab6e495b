/*
 * Shows a card for one web page and offers to save it as a desktop shortcut file, open it in the
 * default browser or copy its address. Choosing a file, fetching the icon, opening and dismissing
 * are callbacks given by the host; the answers pass through lifetime.guard(), which the destructor
 * ends. The outcomes set flags that noticeKey() turns into one notice line, while a failed write
 * raises an alert over the card. build() runs first in the constructor body after the styles,
 * because applyScheme() and applyTexts() work on the widgets it sets up.
 */
#include "home/addhome/TalvoAddHomeView.h"

#include <glib.h>

#include <algorithm>

#include "app/icons/SystemSymbol.h"
#include "app/icons/TalvoIcon.h"
#include "app/images/LimitedImageDecoding.h"
#include "app/style/Accessibility.h"
#include "foundation/AsciiText.h"
#include "home/addhome/TalvoDesktopWebShortcutDocument.h"
#include "language/AppLanguage.h"
#include "palvik/ColorSchemeMonitor.h"
#include "palvik/PalvikStyle.h"
#include "palvik/Tooltip.h"
#include "runtime/FileStorage.h"

namespace {

constexpr struct {
  int sideInset = 16;
  int maximumSide = 560;
  // Room around the card for its shadow, equal to the 18px blur in the style sheet. The
  // constructor adds it to the panel's size and build() takes it back as a margin, so both must
  // use this value.
  int shadowRoom = 18;
  int iconTile = 52;
  int headerCircle = 48;
  int noticeBottom = 42;
  int noticeSide = 28;
} layout;

// Opacity of the black backdrop in each scheme. The layer starts with the light one until
// applyScheme() picks.
constexpr double lightBackdrop = 0.32;
constexpr double darkBackdrop = 0.58;
// An icon that does not decode within this limit is not shown, and the monogram stays in its
// place.
constexpr ImageSizeLimit faviconLimit{1024, 1024 * 1024};

// The card's background comes from the -day or -night class, of which applyScheme() keeps exactly
// one on the scroller. The other colours are mostly named ones, which this sheet uses but does not
// define.
const char* css = R"css(
.talvo-addhome-card { border: 0.8px solid @talvo_panelBorder; border-radius: 14px;
  box-shadow: 0 0 18px rgba(0, 0, 0, 0.26); color: @talvo_text; }
.talvo-addhome-card.talvo-addhome-day { background-color: rgb(247, 247, 251); }
.talvo-addhome-card.talvo-addhome-night { background-color: rgb(27, 29, 32); }
.talvo-addhome-title { font-size: 22px; font-weight: 800; }
.talvo-addhome-circle { background-color: @talvo_control; border-radius: 24px; min-width: 48px; min-height: 48px;
  padding: 0; border: none; box-shadow: none; color: @talvo_text; }
.talvo-addhome-page { background-color: @talvo_control; border-radius: 22px; padding: 14px; }
.talvo-addhome-icon { background-color: @talvo_control; border-radius: 15px; }
.talvo-addhome-monogram { font-size: 20px; font-weight: 900; color: @talvo_accent; }
.talvo-addhome-page-title { font-weight: 700; }
.talvo-addhome-muted { color: @talvo_mutedText; }
.talvo-addhome-small { font-size: 12px; }
button.talvo-addhome-primary { background-color: @talvo_accentFill; color: white; font-weight: 700; border: none;
  box-shadow: none; min-height: 48px; border-radius: 12px; }
button.talvo-addhome-open { border-radius: 24px; min-height: 52px; }
button.talvo-addhome-copy { background-color: @talvo_control; color: @talvo_text; font-weight: 600; border: none;
  box-shadow: none; min-height: 50px; border-radius: 24px; }
button.talvo-addhome-primary:disabled { opacity: 0.5; }
.talvo-addhome-notice { background-color: rgba(0, 0, 0, 0.82); color: white; font-size: 12px; font-weight: 600;
  border-radius: 22px; min-height: 44px; padding: 0 18px; }
.talvo-addhome-alert { background-color: @talvo_panel; border: 1px solid @talvo_panelBorder; border-radius: 14px;
  box-shadow: 0 4px 16px rgba(0, 0, 0, 0.3); padding: 16px; }
.talvo-addhome-alert-title { font-weight: 700; }
)css";

// Gives the first character in upper case as UTF-8: "example" gives "E" and "élan" gives "É".
// Empty text gives an empty string.
std::string firstLetter(const std::string& text) {
  // g_utf8_get_char() is undefined on malformed input, so text that does not validate falls back
  // to its first byte with ASCII upper-casing.
  if (text.empty() || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    return text.empty() ? std::string() : std::string(1, foundation::asciiUppercased(text.front()));
  }
  const gunichar upper = g_unichar_toupper(g_utf8_get_char(text.data()));
  char buffer[8] = {};
  // g_unichar_to_utf8() writes at most six bytes and no terminator, so the string is built from
  // the returned length.
  const int length = g_unichar_to_utf8(upper, buffer);
  return std::string(buffer, static_cast<std::size_t>(length));
}

} // namespace

std::string addHomeMonogram(const TalvoAddHomeRequest& request) {
  const auto host = request.url.host();
  return firstLetter(host && !host->empty() ? *host : request.title);
}

// Also decides whether the save button is enabled. The scheme is compared in lower case, so
// "HTTPS" passes, while other schemes or none do not.
bool canSaveShortcut(const foundation::URL& url) {
  const auto scheme = url.lowercasedScheme();
  return scheme == "http" || scheme == "https";
}

// Keeps an inset on both sides and caps each side at 560. An area of 360 by 700 gives 360 - 32 =
// 328 wide and min(560, 668) = 560 high; an area narrower than 32 gives 0, never a negative size.
PanelSize addHomeCardSize(int areaWidth, int areaHeight) {
  return PanelSize{std::clamp(areaWidth - 2 * layout.sideInset, 0, layout.maximumSide),
                   std::min(layout.maximumSide, std::max(areaHeight - 2 * layout.sideInset, 0))};
}

TalvoAddHomeView::TalvoAddHomeView(TalvoAddHomeRequest request, TalvoAddHomeActions actions_)
    : request_(std::move(request)), actions(std::move(actions_)),
      panelLayer(
          cardFrame,
          [](int width, int height) {
            const PanelSize size = addHomeCardSize(width, height);
            // With no room in one direction the panel gets an empty size, rather than one made up
            // of shadow margin alone.
            if (size.width == 0 || size.height == 0) return PanelSize{};
            // For a 560 wide card the panel is 560 + 36 = 596, and the margin set in build()
            // brings the card back to 560.
            return PanelSize{size.width + 2 * layout.shadowRoom, size.height + 2 * layout.shadowRoom};
          },
          palvik::Rgba{0, 0, 0, lightBackdrop}) {
  palvik::installStyle(Gdk::Display::get_default());
  palvik::installDisplayStyle("addHome", Gdk::Display::get_default(), css);
  build();
  applyScheme();
  applyTexts();
  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  schemeConnection =
      palvik::ColorSchemeMonitor::shared().signalChanged().connect([this](palvik::ColorScheme) { applyScheme(); });
  // The loader is optional. Until an image arrives and decodes, the monogram stands in the icon
  // tile.
  if (actions.loadFavicon)
    actions.loadFavicon(request_.url, lifetime.guard([this](std::optional<std::string> bytes) {
      if (!bytes) return;
      auto pixbuf = decodeImageWithinLimit(*bytes, faviconLimit);
      if (!pixbuf) return;
      // `pixbuf` keeps its own reference and drops it when this callback ends, so wrap() is told
      // to take another.
      favicon.set_pixbuf(Glib::wrap(pixbuf.get(), true));
      favicon.set_visible(true);
      monogram.set_visible(false);
    }));
}

// The icon, the chosen file or the browser's answer can still be pending when the card goes;
// ending the guard keeps them from reaching a destroyed view.
TalvoAddHomeView::~TalvoAddHomeView() { lifetime.end(); }

// Two overlays are nested. The outer one holds the panel layer and the notice, so the notice sits
// at the bottom of the whole area; the inner one holds the scrolling card and the alert, so the
// alert is centred on the card.
void TalvoAddHomeView::build() {
  set_hexpand(true);
  set_vexpand(true);
  set_name("addHome.layer");
  auto* overlay = Gtk::make_managed<Gtk::Overlay>();
  overlay->set_hexpand(true);
  overlay->set_vexpand(true);
  overlay->set_child(panelLayer);
  append(*overlay);

  cardFrame.append(cardOverlay);
  cardOverlay.set_margin(layout.shadowRoom);
  cardOverlay.set_hexpand(true);
  cardOverlay.set_vexpand(true);
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  // The width is fixed by the panel, so text wraps or is shortened; a card taller than the panel
  // scrolls.
  scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller->set_overlay_scrolling(false);
  scroller->set_child(card);
  scroller->add_css_class("talvo-addhome-card");
  // Clips the scrolled content to the card's rounded corners.
  scroller->set_overflow(Gtk::Overflow::HIDDEN);
  scroller->set_name("addHome.panel");
  cardOverlay.set_child(*scroller);
  card.set_margin(20);
  card.set_spacing(20);
  // Tells assistive technology that the card is modal, which its place in the widget tree alone
  // does not convey.
  setAccessibleModal(*scroller, true);

  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
  auto* badge = Gtk::make_managed<Gtk::Box>();
  badge->add_css_class("talvo-addhome-circle");
  auto* badgeIcon = Gtk::make_managed<TalvoIcon>(TalvoIconAsset::addDesktop, 26);
  badgeIcon->set_hexpand(true);
  badge->append(*badgeIcon);
  header->append(*badge);
  title.add_css_class("talvo-addhome-title");
  title.set_hexpand(true);
  title.set_xalign(0);
  title.set_wrap(true);
  header->append(title);
  close.set_child(*Gtk::make_managed<TalvoIcon>(TalvoIconAsset::close, 22));
  close.add_css_class("talvo-addhome-circle");
  close.set_valign(Gtk::Align::CENTER);
  close.set_name("addHome.close");
  close.signal_clicked().connect([this] { requestDismiss(); });
  header->append(close);
  card.append(*header);

  auto* page = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 14);
  page->add_css_class("talvo-addhome-page");
  auto* iconTile = Gtk::make_managed<Gtk::Overlay>();
  iconTile->add_css_class("talvo-addhome-icon");
  iconTile->set_size_request(layout.iconTile, layout.iconTile);
  iconTile->set_overflow(Gtk::Overflow::HIDDEN);
  iconTile->set_valign(Gtk::Align::CENTER);
  monogram.add_css_class("talvo-addhome-monogram");
  monogram.set_text(addHomeMonogram(request_));
  monogram.set_name("addHome.monogram");
  iconTile->set_child(monogram);
  favicon.set_content_fit(Gtk::ContentFit::CONTAIN);
  // Hidden until the icon has loaded. The tile has a requested size of its own, so swapping the
  // monogram for the image does not shift the row.
  favicon.set_visible(false);
  iconTile->add_overlay(favicon);
  page->append(*iconTile);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 3);
  texts->set_hexpand(true);
  texts->set_valign(Gtk::Align::CENTER);
  pageTitle.set_text(request_.title);
  pageTitle.add_css_class("talvo-addhome-page-title");
  pageTitle.set_xalign(0);
  pageTitle.set_ellipsize(Pango::EllipsizeMode::END);
  // The card never shows a user name or password the address carries.
  address.set_text(shortcutDocumentURL(request_.url).string());
  address.add_css_class("talvo-addhome-muted");
  address.add_css_class("talvo-addhome-small");
  address.set_xalign(0);
  address.set_ellipsize(Pango::EllipsizeMode::END);
  address.set_name("addHome.address");
  texts->append(pageTitle);
  texts->append(address);
  page->append(*texts);
  card.append(*page);

  explanation.add_css_class("talvo-addhome-muted");
  explanation.set_wrap(true);
  explanation.set_xalign(0);
  card.append(explanation);

  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
  // Puts icon and text in a row inside the button. The label stays a separate member, so
  // applyTexts() can change the words without replacing the button's content.
  auto labelled = [](Gtk::Button& button, Gtk::Widget& icon, Gtk::Label& label, const char* name) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    row->set_halign(Gtk::Align::CENTER);
    row->append(icon);
    row->append(label);
    button.set_child(*row);
    button.set_name(name);
  };
  labelled(save, *Gtk::make_managed<Gtk::Image>(Gio::ThemedIcon::create("document-save-symbolic")), saveLabel,
           "addHome.saveShortcut");
  save.add_css_class("talvo-addhome-primary");
  save.set_sensitive(canSaveShortcut(request_.url));
  save.signal_clicked().connect([this] { saveShortcut(); });
  // The globe and the spinner share one box and take turns being visible, so showing progress
  // leaves the button's structure alone.
  auto* openIcon = Gtk::make_managed<Gtk::Box>();
  showSymbol(globe, SystemSymbol::globe, 20);
  openIcon->append(globe);
  openIcon->append(spinner);
  spinner.set_visible(false);
  labelled(open, *openIcon, openLabel, "addHome.openBrowser");
  open.add_css_class("talvo-addhome-primary");
  open.add_css_class("talvo-addhome-open");
  open.signal_clicked().connect([this] { openInDefaultBrowser(); });
  labelled(copy, *Gtk::make_managed<Gtk::Image>(Gio::ThemedIcon::create("edit-copy-symbolic")), copyLabel,
           "addHome.copyURL");
  copy.add_css_class("talvo-addhome-copy");
  copy.signal_clicked().connect([this] { copyAddress(); });
  buttons->append(save);
  buttons->append(open);
  buttons->append(copy);
  card.append(*buttons);

  footnote.add_css_class("talvo-addhome-muted");
  footnote.add_css_class("talvo-addhome-small");
  footnote.set_wrap(true);
  footnote.set_justify(Gtk::Justification::CENTER);
  footnote.set_margin_start(8);
  footnote.set_margin_end(8);
  card.append(footnote);

  notice.add_css_class("talvo-addhome-notice");
  notice.set_halign(Gtk::Align::CENTER);
  notice.set_valign(Gtk::Align::END);
  notice.set_margin_bottom(layout.noticeBottom);
  notice.set_margin_start(layout.noticeSide);
  notice.set_margin_end(layout.noticeSide);
  notice.set_wrap(true);
  notice.set_justify(Gtk::Justification::CENTER);
  notice.set_name("addHome.notice");
  notice.set_visible(false);
  // The notice lies over other controls, and without this it would swallow clicks meant for them.
  notice.set_can_target(false);
  overlay->add_overlay(notice);

  alert.add_css_class("talvo-addhome-alert");
  alert.set_halign(Gtk::Align::CENTER);
  alert.set_valign(Gtk::Align::CENTER);
  alert.set_margin(24);
  alert.set_visible(false);
  alert.set_name("addHome.saveFailed");
  alertTitle.add_css_class("talvo-addhome-alert-title");
  alertText.set_wrap(true);
  alertText.set_max_width_chars(32);
  alertDone.set_name("addHome.saveFailed.done");
  alertDone.signal_clicked().connect([this] { alert.set_visible(false); });
  alert.append(alertTitle);
  alert.append(alertText);
  alert.append(alertDone);
  cardOverlay.add_overlay(alert);

  auto shortcuts = Gtk::ShortcutController::create();
  // Global scope lets Escape work wherever the focus is in the window, not just inside the card.
  shortcuts->set_scope(Gtk::ShortcutScope::GLOBAL);
  shortcuts->add_shortcut(Gtk::Shortcut::create(
      Gtk::KeyvalTrigger::create(GDK_KEY_Escape),
      Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
        // Closes one thing at a time: the first Escape puts away an alert and the next one
        // dismisses the card.
        if (alert.get_visible()) alert.set_visible(false);
        else requestDismiss();
        return true;
      })));
  add_controller(shortcuts);
}

void TalvoAddHomeView::saveShortcut() {
  // Repeats the checks behind the button's state, so a direct call neither opens a second chooser
  // nor saves an address that is not http or https.
  if (isChoosingFile || !canSaveShortcut(request_.url) || !actions.chooseFile) return;
  isChoosingFile = true;
  save.set_sensitive(false);
  actions.chooseFile(shortcutFileName(request_.title),
                     lifetime.guard([this](std::optional<std::filesystem::path> path) {
                       // Runs for a cancel too, so the button comes back either way. Enabling it
                       // without a test is right because this point is reached only for an address
                       // that may be saved.
                       isChoosingFile = false;
                       save.set_sensitive(true);
                       if (path) writeShortcut(*path); // a cancel shows nothing
                     }));
}

void TalvoAddHomeView::writeShortcut(const std::filesystem::path& chosen) {
  auto path = chosen;
  // The extension is appended, not swapped in: a chosen "news.v2" keeps ".v2" and gets the
  // extension after it. extension() includes the dot, so the constant must as well.
  if (path.extension() != TalvoDesktopWebShortcutDocument::fileExtension)
    path += TalvoDesktopWebShortcutDocument::fileExtension;
  // The file holds the same stripped address that the card shows.
  const TalvoDesktopWebShortcutDocument document{shortcutDocumentURL(request_.url), request_.title};
  if (auto written = runtime::writeFileAtomically(path, document.contents()); !written) {
    g_warning("shortcut not saved: %s", path.c_str());
    alertText.set_text(AppLanguage::localized("desktop.shortcut.writeFailed"));
    // Failure is shown as an alert that stays until it is closed, unlike the timed notice for
    // success. The saved flag is not touched on this path.
    alert.set_visible(true);
    return;
  }
  isShowingSaved = true;
  refreshNotice();
  // Each save sets this timer anew, whereas copyAddress() leaves a running timer alone.
  savedTimer = runtime::runAfter(noticeDuration, [this] {
    isShowingSaved = false;
    refreshNotice();
  });
}

void TalvoAddHomeView::openInDefaultBrowser() {
  // The flag blocks a second request while one is pending, and without a callback nothing happens
  // at all.
  if (isOpeningBrowser || !actions.openInBrowser) return;
  isOpeningBrowser = true;
  // A new attempt takes away the failure notice of the one before.
  isShowingOpenFailure = false;
  open.set_sensitive(false);
  globe.set_visible(false);
  spinner.set_visible(true);
  spinner.start();
  refreshNotice();
  // The browser gets the address as it was requested, not the stripped form used for the card, the
  // file and the clipboard.
  actions.openInBrowser(request_.url, lifetime.guard([this](bool opened) {
    isOpeningBrowser = false;
    open.set_sensitive(true);
    spinner.stop();
    spinner.set_visible(false);
    globe.set_visible(true);
    // The controls are restored before this, and nothing touches the view afterwards, since
    // dismissing may destroy it.
    if (opened) return requestDismiss();
    // No timer clears this: the failure stays up until the next attempt or a copy.
    isShowingOpenFailure = true;
    refreshNotice();
  }));
}

void TalvoAddHomeView::copyAddress() {
  get_clipboard()->set_text(shortcutDocumentURL(request_.url).string());
  // Without this the failure notice would come back once the copied notice had run out.
  isShowingOpenFailure = false;
  isShowingCopied = true;
  refreshNotice();
  // The first copy's time ends the notice, not each new tap's.
  if (!copiedTimer.isActive())
    copiedTimer = runtime::runAfter(noticeDuration, [this] {
      isShowingCopied = false;
      refreshNotice();
    });
}

// Picks one notice when several flags are set: saved before copied before open failure. A lower
// one appears when the higher one ends, so a copy made while "saved" shows is announced afterwards
// if its own time is not over. An empty key means no notice.
std::string TalvoAddHomeView::noticeKey() const {
  if (isShowingSaved) return "desktop.shortcut.saved";
  if (isShowingCopied) return "addHome.copied";
  if (isShowingOpenFailure) return "addHome.openFailed";
  return {};
}

// Must follow each change to a notice flag, as nothing else watches them.
void TalvoAddHomeView::refreshNotice() {
  const auto key = noticeKey();
  notice.set_visible(!key.empty());
  if (!key.empty()) notice.set_text(AppLanguage::localized(key));
}

void TalvoAddHomeView::requestDismiss() {
  // Calls a local copy, because dismissing may destroy this view and `actions` with it while the
  // function is still running. An empty callback is skipped.
  if (auto close = actions.dismiss) close();
}

// Runs at start and on each language change. The page's title and address are not here because
// they come from the request, and the alert's body is set when a write fails.
void TalvoAddHomeView::applyTexts() {
  title.set_text(AppLanguage::localized("desktop.shortcut.title"));
  setAccessibleLabel(close, AppLanguage::localized("common.close"));
  palvik::setTooltip(close, AppLanguage::localized("common.close"));
  explanation.set_text(AppLanguage::localized("desktop.shortcut.explanation"));
  saveLabel.set_text(AppLanguage::localized("desktop.shortcut.save"));
  openLabel.set_text(AppLanguage::localized("addHome.openBrowser"));
  copyLabel.set_text(AppLanguage::localized("addHome.copyURL"));
  footnote.set_text(AppLanguage::localized("desktop.shortcut.footnote"));
  alertTitle.set_text(AppLanguage::localized("desktop.shortcut.saveFailed"));
  alertDone.set_label(AppLanguage::localized("common.done"));
  // A notice that is showing during the switch is put into the new language as well.
  refreshNotice();
}

// Needs build() to have run, since the scroller it restyles is the child set there. Removing the
// opposite class first keeps both backgrounds from applying at once; on the first call there is
// none to remove, which GTK ignores.
void TalvoAddHomeView::applyScheme() {
  const bool dark = palvik::ColorSchemeMonitor::shared().current() == palvik::ColorScheme::dark;
  panelLayer.setBackdrop(palvik::Rgba{0, 0, 0, dark ? darkBackdrop : lightBackdrop});
  if (auto* scroller = cardOverlay.get_child()) {
    scroller->remove_css_class(dark ? "talvo-addhome-day" : "talvo-addhome-night");
    scroller->add_css_class(dark ? "talvo-addhome-night" : "talvo-addhome-day");
  }
}
