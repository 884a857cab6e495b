/*
 * Shows the installed voices in a sheet with a search field and passes the chosen voice's id to
 * the caller. Changes of the values, the search text or the app language end in rebuildList, which
 * empties sectionBox and fills it again from the search results or the language sections. Voice
 * rows are kept in a map by id and put back in, while headers and notes are made anew. The
 * download guide lies over the sheet as an overlay and takes Escape while it is there. The close
 * and select callbacks are copied before they are called, since they may end the sheet.
 */
#include "readaloud/views/sheets/ReaderTTSVoiceSheet.h"

#include <algorithm>
#include <cmath>

#include "app/icons/SystemSymbol.h"
#include "app/icons/TalvoIcon.h"
#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"
#include "language/ByteCountText.h"
#include "palvik/Tooltip.h"
#include "readaloud/views/sheets/ReaderTTSSheetStyle.h"
#include "readaloud/voices/SpeechLanguage.h"

using readaloud::ReaderSpeechVoice;

namespace {

constexpr double heightShare = 0.84;
constexpr int heightLimit = 620;
constexpr int sidePadding = 18;
constexpr int headerPadding = 4;
constexpr int sectionTopPadding = 7;

// The first character of the name (a whole UTF-8 sequence), empty for an empty name.
std::string firstCharacter(const std::string& name) {
  if (name.empty()) return {};
  const gchar* next = g_utf8_find_next_char(name.c_str(), nullptr);
  // The distance is the length of the first sequence in bytes: 1 for "Anna", 2 for "Élodie".
  return next ? name.substr(0, static_cast<std::size_t>(next - name.c_str())) : name;
}

} // namespace

// 84 percent of the panel, at most 620, plus the inset on top of that limit: a panel of 610 gives
// floor(512.4) = 512, one of 800 gives 672 cut to 620, and with an inset of 20 that becomes 640.
int readerTTSVoiceSheetHeight(int panelHeight, int bottomInset) {
  return static_cast<int>(std::min(std::floor(panelHeight * heightShare), double(heightLimit))) + bottomInset;
}

// One voice's button with its contents. The constructor sets what stays for the row's life,
// including the widget name made from the id; show() fills in what may differ at the next rebuild,
// the texts and the mark. The sheet keeps rows by id and reuses them.
struct ReaderTTSVoiceSheet::VoiceRow {
  Gtk::Button button;
  Gtk::Box line{Gtk::Orientation::HORIZONTAL, 12};
  Gtk::Label initial, name, detail;
  Gtk::Box texts{Gtk::Orientation::VERTICAL, 3};
  TalvoIcon check{TalvoIconAsset::done, 19};

  explicit VoiceRow(const ReaderSpeechVoice& voice) {
    button.set_name("reader.tts.voice." + voice.id);
    button.add_css_class("reader-tts-plain");
    button.add_css_class("reader-tts-voice");
    button.set_hexpand(true);
    initial.add_css_class("reader-tts-voice-initial");
    initial.set_size_request(42, 42);
    initial.set_valign(Gtk::Align::CENTER);
    name.add_css_class("reader-tts-voice-name");
    name.set_xalign(0);
    name.set_ellipsize(Pango::EllipsizeMode::END);
    detail.add_css_class("reader-tts-voice-detail");
    detail.set_xalign(0);
    detail.set_ellipsize(Pango::EllipsizeMode::END);
    texts.append(name);
    texts.append(detail);
    texts.set_hexpand(true);
    texts.set_valign(Gtk::Align::CENTER);
    check.add_css_class("reader-tts-check");
    check.set_valign(Gtk::Align::CENTER);
    line.append(initial);
    line.append(texts);
    line.append(check);
    button.set_child(line);
  }

  void show(const ReaderSpeechVoice& voice, bool marked) {
    initial.set_text(firstCharacter(voice.name));
    name.set_text(voice.name);
    detail.set_text(voice.detailText());
    check.set_visible(marked);
    markReaderTTSSelected(button, marked, "marked");
  }
};

ReaderTTSVoiceSheet::ReaderTTSVoiceSheet(ReaderTTSVoiceSheetInputs given)
    : inputs(std::move(given)), placement(sheet, [this](int width, int height) {
        const int sheetWidth = std::min(width, maximumWidth);
        // Read anew at each layout. The clamp keeps the sheet inside the space it has: 620 wanted
        // in 500 gives 500.
        const int sheetHeight = std::clamp(inputs.values.height, 0, height);
        return ReaderTTSRect{(width - sheetWidth) / 2, height - sheetHeight, sheetWidth, sheetHeight};
      }) {
  installReaderTTSSheetStyle();
  set_name("reader.tts.voiceSheet");
  set_hexpand(true);
  set_vexpand(true);
  sheet.add_css_class("reader-tts-voice-sheet");
  sheet.set_overflow(Gtk::Overflow::HIDDEN);

  grabber.add_css_class("reader-tts-grabber");
  grabber.set_halign(Gtk::Align::CENTER);
  grabber.set_size_request(42, 5);
  grabber.set_margin_top(12);
  sheet.append(grabber);

  title.add_css_class("reader-tts-voice-title");
  title.set_hexpand(true);
  title.set_xalign(0);
  badge.add_css_class("reader-tts-badge");
  header.append(title);
  header.append(badge);
  header.set_margin_start(sidePadding);
  header.set_margin_end(sidePadding);
  header.set_margin_top(14);
  header.set_margin_bottom(14);
  auto headerTap = Gtk::GestureClick::create();
  headerTap->signal_released().connect([this](int, double, double) { dismissSearchKeyboard(); });
  header.add_controller(headerTap);
  sheet.append(header);

  download.set_name("reader.tts.downloadVoices");
  download.add_css_class("reader-tts-plain");
  download.add_css_class("reader-tts-download");
  showThemeIcon(downloadIcon, "folder-download-symbolic", 24);
  downloadIcon.add_css_class("reader-tts-download-icon");
  downloadTitle.add_css_class("reader-tts-download-title");
  downloadTitle.set_xalign(0);
  downloadTitle.set_wrap(true);
  downloadTitle.set_hexpand(true);
  showSymbol(chevron, SystemSymbol::chevronRight, 13);
  chevron.add_css_class("reader-tts-grey");
  chevron.set_margin_start(6);
  downloadLine.append(downloadIcon);
  downloadLine.append(downloadTitle);
  downloadLine.append(chevron);
  download.set_child(downloadLine);
  download.signal_clicked().connect([this] { openDownloadGuide(); });

  searchBox.set_name("reader.tts.voiceSearch");
  searchBox.add_css_class("reader-tts-search");
  showSymbol(magnifier, SystemSymbol::search);
  magnifier.add_css_class("reader-tts-grey");
  entry.set_name("reader.tts.voiceSearchField");
  entry.set_hexpand(true);
  entry.set_valign(Gtk::Align::CENTER);
  entry.set_input_hints(Gtk::InputHints::NO_SPELLCHECK | Gtk::InputHints::LOWERCASE);
  entry.signal_changed().connect(sigc::track_obj([this] { searchChanged(); }, *this));
  entry.signal_activate().connect(sigc::track_obj([this] { dismissSearchKeyboard(); }, *this));
  // The window's focus widget says where the keys go, whether or not the window is active.
  signal_map().connect([this] {
    // The window is looked up at each mapping, because the sheet may have no root before; the
    // watch lasts until the unmapping.
    if (auto* window = dynamic_cast<Gtk::Window*>(get_root()))
      focusWatch = window->property_focus_widget().signal_changed().connect([this] { focusChanged(); });
    focusChanged();
  });
  signal_unmap().connect([this] { focusWatch.reset(); });
  clear.add_css_class("reader-tts-plain");
  clear.set_name("reader.tts.clearSearch");
  clear.set_icon_name("edit-clear-symbolic");
  clear.signal_clicked().connect([this] { clearSearch(); });
  keyboardDismiss.add_css_class("reader-tts-plain");
  keyboardDismiss.set_name("reader.tts.dismissVoiceSearchKeyboard");
  showSymbol(keyboardDismiss, SystemSymbol::chevronDown);
  keyboardDismiss.signal_clicked().connect([this] { dismissSearchKeyboard(); });
  searchBox.append(magnifier);
  searchBox.append(entry);
  searchBox.append(clear);
  searchBox.append(keyboardDismiss);
  clear.set_visible(false);
  keyboardDismiss.set_visible(false);

  list.append(download);
  list.append(searchBox);
  list.append(sectionBox);
  list.set_margin_start(sidePadding);
  list.set_margin_end(sidePadding);
  list.set_margin_top(4);
  list.set_margin_bottom(4);
  scroll.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroll.set_overlay_scrolling(false);
  scroll.set_vexpand(true);
  scroll.set_child(list);
  sheet.append(scroll);

  close.set_name("reader.tts.voiceClose");
  close.set_label("");
  setUpReaderTTSCapsuleButton(close, ReaderTTSCapsuleStyle::blue);
  close.set_margin_start(sidePadding);
  close.set_margin_end(sidePadding);
  close.set_margin_bottom(20);
  close.set_margin_top(8);
  close.signal_clicked().connect([this] { closeSheet(); });
  sheet.append(close);

  set_child(placement);
  addReaderTTSEscapeShortcut(*this, [this] {
    // Escape goes to the guide while it is shown.
    if (downloadGuide)
      downloadGuide->finish();
    else
      closeSheet();
  });
  applyTexts();
  rebuildList();
  // Headers, notes and counts get their text while the list is built, so a new language needs a
  // rebuild besides applyTexts.
  languageConnection = AppLanguage::signalChanged().connect([this] {
    applyTexts();
    rebuildList();
  });
}

ReaderTTSVoiceSheet::~ReaderTTSVoiceSheet() {
  // The connections go first, so that taking widgets out below cannot call back into a sheet that
  // is half gone.
  languageConnection.reset();
  focusWatch.reset();
  // The guide is owned by this class and not by the overlay, so it has to leave before its pointer
  // frees it.
  if (downloadGuide) remove_overlay(*downloadGuide);
  // Rows and headers leave the list before they go.
  for (auto* child = sectionBox.get_first_child(); child;) {
    auto* next = child->get_next_sibling();
    sectionBox.remove(*child);
    child = next;
  }
}

void ReaderTTSVoiceSheet::update(ReaderTTSVoiceSheetValues values) {
  // The panel passes its values on every word it reads: rebuild only for a change.
  if (values == inputs.values) return;
  const bool sizeChanged = values.height != inputs.values.height;
  inputs.values = std::move(values);
  // The index holds positions in the old voices. An empty one has size 0, which makes rebuildList
  // build a new one at the next search.
  searchIndex = {};
  if (sizeChanged) placement.queue_allocate();
  rebuildList();
}

// The map also keeps rows that the present list leaves out, such as those a search has filtered
// away. A row without a parent is not on show and counts as absent.
Gtk::Button* ReaderTTSVoiceSheet::voiceRow(const std::string& id) {
  const auto it = rows.find(id);
  if (it == rows.end() || !it->second->button.get_parent()) return nullptr;
  return &it->second->button;
}

void ReaderTTSVoiceSheet::closeSheet() {
  dismissSearchKeyboard();
  auto closing = inputs.close;
  if (closing) closing();
}

// True when the window's focus is the entry or something inside it: GTK gives the keys to a text
// widget within the entry, so comparing with the entry alone would miss it. Without a root there
// is no focus and the answer is false.
bool ReaderTTSVoiceSheet::searchHasFocus() const {
  auto* root = entry.get_root();
  GtkWidget* focus = root ? gtk_root_get_focus(const_cast<GtkRoot*>(root->gobj())) : nullptr;
  auto* field = const_cast<GtkWidget*>(GTK_WIDGET(entry.gobj()));
  return focus && (focus == field || gtk_widget_is_ancestor(focus, field));
}

void ReaderTTSVoiceSheet::dismissSearchKeyboard() {
  // The focus is cleared for the search field alone; a button that has it keeps it.
  if (auto* root = entry.get_root(); root && searchHasFocus()) gtk_root_set_focus(root->gobj(), nullptr);
  // Called directly as well, since the focus watch is there just while the sheet is mapped.
  focusChanged();
}

void ReaderTTSVoiceSheet::clearSearch() {
  // Emptying a filled entry emits its changed signal, and through it searchChanged hides the clear
  // button and rebuilds the list.
  entry.set_text("");
  dismissSearchKeyboard();
}

void ReaderTTSVoiceSheet::openDownloadGuide() {
  dismissSearchKeyboard();
  if (downloadGuide) return;
  // The guide gets the sheet's refresh, but its dismiss leads to closeGuide, so finishing it
  // returns to the voice list and leaves the sheet open.
  downloadGuide = std::make_unique<ReaderTTSVoiceDownloadGuide>(ReaderTTSVoiceDownloadGuideInputs{
      .refresh = inputs.refresh,
      .dismiss = [this] { closeGuide(); },
      .openURL = inputs.openURL,
  });
  add_overlay(*downloadGuide);
  close.set_sensitive(false);
}

void ReaderTTSVoiceSheet::closeGuide() {
  if (!downloadGuide) return;
  // The guide's own button is still on the stack: it goes once this turn is over.
  remove_overlay(*downloadGuide);
  // Moving the pointer out makes downloadGuide null at once, so Escape belongs to the sheet again
  // and a new guide can be opened. The idle function has no body: letting go of it frees the
  // guide. It holds a shared_ptr because a slot's function must be copyable.
  Glib::signal_idle().connect_once(
      sigc::track_obj([guide = std::shared_ptr<ReaderTTSVoiceDownloadGuide>(std::move(downloadGuide))] {}, *this),
      Glib::PRIORITY_HIGH_IDLE);
  close.set_sensitive(true);
}

void ReaderTTSVoiceSheet::focusChanged() {
  searchFocused = searchHasFocus();
  keyboardDismiss.set_visible(searchFocused);
}

void ReaderTTSVoiceSheet::searchChanged() {
  // The clear button follows the raw text, so a field of blanks shows it.
  clear.set_visible(!entry.get_text().empty());
  rebuildList();
}

void ReaderTTSVoiceSheet::applyTexts() {
  title.set_text(AppLanguage::localized("reader.tts.voiceSettings"));
  badge.set_text(AppLanguage::localized("reader.tts.systemService"));
  downloadTitle.set_text(AppLanguage::localized("reader.tts.downloadNaturalVoices"));
  entry.set_placeholder_text(AppLanguage::localized("reader.tts.searchVoices"));
  palvik::setTooltip(clear, AppLanguage::localized("reader.tts.clearSearch"));
  setAccessibleLabel(clear, AppLanguage::localized("reader.tts.clearSearch"));
  setAccessibleLabel(keyboardDismiss, AppLanguage::localized("common.done"));
  close.set_label(AppLanguage::localized("common.close"));
}

// sectionWidgets owns the box, and the two managed labels go with it. items records the order on
// show: headers and notes by their text key, voices as "voice:" and the id.
void ReaderTTSVoiceSheet::appendSectionHeader(const std::string& titleKey, std::size_t count) {
  auto box = std::make_unique<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 7);
  box->set_halign(Gtk::Align::START);
  box->set_margin_top(sectionTopPadding);
  box->set_margin_start(headerPadding);
  box->set_margin_end(headerPadding);
  auto* label = Gtk::make_managed<Gtk::Label>(AppLanguage::localized(titleKey));
  label->add_css_class("reader-tts-section-title");
  // A whole number in the app language, whatever the process locale.
  auto* countLabel =
      Gtk::make_managed<Gtk::Label>(countText(static_cast<std::int64_t>(count), AppLanguage::currentTag()));
  countLabel->add_css_class("reader-tts-count");
  box->append(*label);
  box->append(*countLabel);
  sectionBox.append(*box);
  sectionWidgets.push_back(std::move(box));
  items.push_back(titleKey);
}

// Picks one of three layouts: dismissesKeyboard wins and gives the centred notice that can be
// tapped, then the key of the no-voices notice gives a centred one with wider margins, and any
// other key gives a left-aligned line.
void ReaderTTSVoiceSheet::appendNote(const std::string& key, const char* cssClass, bool dismissesKeyboard) {
  auto label = std::make_unique<Gtk::Label>(AppLanguage::localized(key));
  label->add_css_class(cssClass);
  label->set_wrap(true);
  if (dismissesKeyboard) {
    // The no-match notice: centred across the list, and a tap anywhere on it hides the keyboard.
    label->set_hexpand(true);
    label->set_justify(Gtk::Justification::CENTER);
    label->set_margin_top(24);
    label->set_margin_bottom(24);
    auto tap = Gtk::GestureClick::create();
    tap->signal_released().connect([this](int, double, double) { dismissSearchKeyboard(); });
    label->add_controller(tap);
  } else if (key == "reader.tts.noVoices") {
    label->set_hexpand(true);
    label->set_justify(Gtk::Justification::CENTER);
    label->set_margin_top(28);
    label->set_margin_bottom(28);
  } else {
    label->set_xalign(0);
    label->set_margin_start(4);
    label->set_margin_end(4);
    label->set_margin_top(6);
    label->set_margin_bottom(6);
  }
  sectionBox.append(*label);
  sectionWidgets.push_back(std::move(label));
  items.push_back(key);
}

void ReaderTTSVoiceSheet::appendRows(const std::vector<ReaderSpeechVoice>& voices) {
  const auto& values = inputs.values;
  for (const auto& voice : voices) {
    // Looking up a new id leaves an empty pointer in the map, which the next test fills. Ids have
    // to be unique within a list, since two equal ones would share one button and a widget has one
    // parent.
    auto& row = rows[voice.id];
    if (!row) {
      row = std::make_unique<VoiceRow>(voice);
      // Connected once, when the row is made. The id is copied because voice belongs to a list
      // that is gone after the rebuild.
      row->button.signal_clicked().connect([this, id = voice.id] {
        // The keyboard goes and the voice is chosen in the same tap; the search text stays.
        dismissSearchKeyboard();
        auto choose = inputs.select;
        if (choose) choose(id);
      });
    }
    row->show(voice, readerTTSVoiceIsMarked(voice, values.selection, values.preferredSelections));
    sectionBox.append(row->button);
    items.push_back("voice:" + voice.id);
  }
}

void ReaderTTSVoiceSheet::rebuildList() {
  // The entry and the search box stay where they are, so typing keeps the focus.
  for (auto* child = sectionBox.get_first_child(); child;) {
    // Read before the removal, which cuts the child off from its siblings.
    auto* next = child->get_next_sibling();
    sectionBox.remove(*child);
    child = next;
  }
  // These widgets are destroyed here, so the loop above has to take them out of the box first.
  // Voice rows stay alive in rows.
  sectionWidgets.clear();
  items.clear();
  const auto& values = inputs.values;

  const std::string searchText = entry.get_text();
  if (!readerTTSVoiceQuery(searchText).empty()) {
    // Kept from one keystroke to the next. It is built anew after update() has emptied it, as 0
    // against 40 voices, and after a language change, because the display names of languages are
    // part of it.
    if (searchIndex.size() != values.voices.size() || indexLanguage != AppLanguage::currentTag()) {
      searchIndex = ReaderTTSVoiceSearchIndex(values.voices);
      indexLanguage = AppLanguage::currentTag();
    }
    std::vector<ReaderSpeechVoice> results;
    for (auto index : searchIndex.matches(searchText)) results.push_back(values.voices[index]);
    if (results.empty()) {
      appendNote("reader.tts.noMatchingVoices", "reader-tts-no-match", true);
    } else {
      appendSectionHeader("reader.tts.searchResults", results.size());
      appendRows(results);
    }
  } else {
    const auto sections = readerTTSVoiceSections(values.voices, values.currentLanguageIdentifier);
    auto detected = std::make_unique<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 7);
    detected->set_margin_top(sectionTopPadding);
    detected->set_margin_start(headerPadding);
    detected->set_margin_end(headerPadding);
    auto* detectedLabel = Gtk::make_managed<Gtk::Label>(AppLanguage::localized("reader.tts.detectedLanguage"));
    detectedLabel->add_css_class("reader-tts-section-title");
    auto* languageName =
        Gtk::make_managed<Gtk::Label>(readaloud::SpeechLanguage::displayName(values.currentLanguageIdentifier));
    languageName->add_css_class("reader-tts-section-title");
    languageName->add_css_class("reader-tts-detected-name");
    languageName->set_ellipsize(Pango::EllipsizeMode::END);
    detected->append(*detectedLabel);
    detected->append(*languageName);
    sectionBox.append(*detected);
    sectionWidgets.push_back(std::move(detected));
    items.push_back("reader.tts.detectedLanguage");

    if (!sections.natural.empty()) {
      appendSectionHeader("reader.tts.naturalVoices", sections.natural.size());
      appendRows(sections.natural);
    } else {
      appendNote("reader.tts.noNaturalVoices", "reader-tts-note", false);
    }
    if (!sections.standard.empty()) {
      appendSectionHeader("reader.tts.standardVoices", sections.standard.size());
      appendRows(sections.standard);
    }
    if (!sections.otherLanguages.empty()) {
      appendSectionHeader("reader.tts.allInstalledVoices", sections.otherLanguages.size());
      appendRows(sections.otherLanguages);
    }
  }
  // Stands outside both branches, so with no voices it follows the no-match notice in a search and
  // the no-natural-voices note otherwise.
  if (values.voices.empty()) appendNote("reader.tts.noVoices", "reader-tts-no-voices", false);
}
