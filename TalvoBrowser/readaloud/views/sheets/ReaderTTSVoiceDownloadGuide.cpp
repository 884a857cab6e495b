/*
 * Puts a title bar over a scrolling column of limited width and turns its buttons into calls of
 * the given callbacks. Done and the refresh button share finish(), which runs refresh and then
 * dismiss, while the help button opens the fixed page and leaves the guide standing. Escape is not
 * caught here: the voice sheet that holds the guide calls finish() for it. Texts are set in
 * applyTexts, at the start and again after a language change.
 */
#include "readaloud/views/sheets/ReaderTTSVoiceDownloadGuide.h"

#include <algorithm>

#include "app/icons/SystemSymbol.h"
#include "language/AppLanguage.h"
#include "readaloud/views/sheets/ReaderTTSSheetStyle.h"

namespace {

// Centres the column and caps its width. The cap counts the margin of 20 on both sides: 1000 wide
// gives min(1000, 680 + 40) = 720 at x = 140, which leaves 680 for the buttons, and 400 wide gives
// 400 at x = 0.
ReaderTTSRect guideColumn(int width, int height) {
  using Guide = ReaderTTSVoiceDownloadGuide;
  const int columnWidth = std::max(0, std::min(width, Guide::maximumColumnWidth + 2 * Guide::padding));
  return {(width - columnWidth) / 2, 0, columnWidth, height};
}

void openWithDesktop(const std::string& address) {
  try {
    Gio::AppInfo::launch_default_for_uri(address);
  } catch (const Glib::Error& error) {
    // A failed launch ends as a warning in the log; the guide stays as it is and the button can be
    // pressed again.
    g_warning("The help page could not be opened: %s", error.what());
  }
}

} // namespace

ReaderTTSVoiceDownloadGuide::ReaderTTSVoiceDownloadGuide(ReaderTTSVoiceDownloadGuideInputs given)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), inputs(std::move(given)), columnPlacement(column, guideColumn) {
  installReaderTTSSheetStyle();
  set_name("reader.tts.voiceDownloadGuide");
  add_css_class("reader-tts-guide");
  set_hexpand(true);
  set_vexpand(true);
  // Takes presses so nothing under the guide gets them.
  set_can_target(true);

  bar.add_css_class("reader-tts-guide-bar");
  barTitle.add_css_class("reader-tts-guide-title");
  bar.set_center_widget(barTitle);
  done.add_css_class("reader-tts-guide-done");
  done.set_name("reader.tts.voiceGuideDone");
  done.signal_clicked().connect([this] { finish(); });
  bar.set_end_widget(done);
  append(bar);

  help.set_name("reader.tts.macVoiceGuide");
  help.add_css_class("reader-tts-prominent");
  help.set_hexpand(true);
  showThemeIcon(helpIcon, "computer-symbolic");
  helpLine.set_halign(Gtk::Align::CENTER);
  helpLine.append(helpIcon);
  helpLabel.set_wrap(true);
  helpLine.append(helpLabel);
  help.set_child(helpLine);
  help.signal_clicked().connect([this] {
    // Never built from input: the one fixed address.
    if (inputs.openURL)
      inputs.openURL(helpAddress);
    else
      openWithDesktop(helpAddress);
  });
  column.append(help);

  refreshVoices.set_name("reader.tts.refreshVoices");
  refreshVoices.add_css_class("reader-tts-prominent");
  refreshVoices.set_hexpand(true);
  showSymbol(refreshIcon, SystemSymbol::reload);
  refreshLine.set_halign(Gtk::Align::CENTER);
  refreshLine.append(refreshIcon);
  refreshLabel.set_wrap(true);
  refreshLine.append(refreshLabel);
  refreshVoices.set_child(refreshLine);
  refreshVoices.signal_clicked().connect([this] { finish(); });
  refreshHolder.append(refreshVoices);
  column.append(refreshHolder);
  column.set_margin(padding);
  column.set_valign(Gtk::Align::START);

  page.append(columnPlacement);
  // No sideways scrolling: the wrapping labels let the column narrow with the window.
  scroll.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroll.set_overlay_scrolling(false);
  scroll.set_vexpand(true);
  scroll.set_child(page);
  append(scroll);
  applyTexts();
  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
}

ReaderTTSVoiceDownloadGuide::~ReaderTTSVoiceDownloadGuide() = default;

void ReaderTTSVoiceDownloadGuide::finish() {
  // The callbacks may end this view: copy them first.
  auto refresh = inputs.refresh;
  auto dismiss = inputs.dismiss;
  // An empty callback is skipped by itself, so dismiss still runs without a refresh.
  if (refresh) refresh();
  if (dismiss) dismiss();
}

void ReaderTTSVoiceDownloadGuide::applyTexts() {
  barTitle.set_text(AppLanguage::localized("reader.tts.downloadNaturalVoices"));
  done.set_label(AppLanguage::localized("common.done"));
  helpLabel.set_text(AppLanguage::localized("reader.tts.downloadNaturalVoices"));
  refreshLabel.set_text(AppLanguage::localized("reader.tts.downloadCompleteRefresh"));
}
