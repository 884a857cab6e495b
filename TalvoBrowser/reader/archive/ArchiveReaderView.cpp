/*
 * Builds the screen of an archive book and moves it between two states: the list of entries and
 * one open entry. Mapping the view starts a background listing; its result fills `listed`, and the
 * list model carries only row positions that index into it. A click or the one-time resume leads
 * to openEntry, which lays the caller's reader over the hidden panel until closeEntry takes it
 * off. `selected` is set exactly while a reader is open, and the close button, Escape and the menu
 * bar's close command all give way to it.
 */
#include "reader/archive/ArchiveReaderView.h"

#include "app/icons/TalvoIcon.h"
#include "app/style/Accessibility.h"
#include "language/AppLanguage.h"
#include "language/ByteCountText.h"
#include "palvik/PalvikStyle.h"
#include "palvik/Tooltip.h"
#include "reader/archive/ArchiveReaderRows.h"
#include "reader/formats/ArchiveEntryName.h"
#include "reader/formats/RarTextArchive.h"
#include "reader/formats/ZipTextArchive.h"
#include "runtime/BackgroundWork.h"
#include "runtime/MainLoop.h"

#include <glib.h>

namespace reader {
namespace {

constexpr int headerSpacing = 14;
constexpr int rowGap = 10;
constexpr int closeIconSize = 22;
constexpr int entryIconSize = 28;

void installStyle() {
  const auto display = Gdk::Display::get_default();
  palvik::installStyle(display);
  palvik::installDisplayStyle(
      "reader-archive", display,
      ".reader-archive-panel { background-color: @talvo_panel; border: 1px solid "
      "@talvo_panelBorder; border-radius: 0; }\n"
      ".reader-archive-title { color: @talvo_text; font-size: 22px; font-weight: 900; }\n"
      ".reader-archive-subtitle { color: @talvo_mutedText; font-size: 14px; }\n"
      "button.reader-archive-close { min-width: 36px; min-height: 36px; padding: 0; "
      "border-radius: 9999px; border: none; box-shadow: none; background: @talvo_control; "
      "color: @talvo_text; }\n"
      "button.reader-archive-close:disabled { opacity: 0.4; }\n"
      "button.reader-archive-row { padding: 16px; border-radius: 18px; background: "
      "@talvo_control; border: 1px solid @talvo_controlBorder; box-shadow: none; }\n"
      ".reader-archive-row-icon { min-width: 48px; min-height: 48px; border-radius: 14px; "
      "background-color: @talvo_panel; color: @talvo_text; }\n"
      ".reader-archive-row-name { color: @talvo_text; font-size: 17px; font-weight: 900; }\n"
      ".reader-archive-row-detail { color: @talvo_mutedText; font-size: 13px; }\n"
      ".reader-archive-message { color: @talvo_mutedText; font-size: 18px; font-weight: bold; "
      "padding: 36px; }\n"
      ".reader-archive-note { color: @talvo_mutedText; font-size: 14px; padding: 0 24px 18px; }\n"
      "listview.reader-archive-list, listview.reader-archive-list > row { background: none; "
      "padding: 0; }\n");
}

// Gives the label back so that a call can be chained or passed straight to append. Long text ends
// in an ellipsis, as the list never scrolls sideways.
Gtk::Label& singleLine(Gtk::Label& label, const char* cssClass) {
  label.add_css_class(cssClass);
  label.set_xalign(0);
  label.set_ellipsize(Pango::EllipsizeMode::END);
  label.set_single_line_mode(true);
  return label;
}

} // namespace

// Only builds the widgets; reading the archive waits for the map signal. `progress` is copied from
// `inputs` because `given` has been moved from by then, which relies on `inputs` being declared
// before `progress` in the class.
ArchiveReaderView::ArchiveReaderView(ArchiveReaderInputs given)
    : Glib::ObjectBase("ArchiveReaderView"), inputs(std::move(given)), progress(inputs.initialProgress) {
  installStyle();
  set_name("reader.archive");
  panel.add_css_class("reader-archive-panel");
  panel.set_hexpand(true);
  panel.set_vexpand(true);
  set_child(panel);

  header.set_spacing(headerSpacing);
  header.set_margin_start(24);
  header.set_margin_end(24);
  header.set_margin_top(12);
  header.set_margin_bottom(16);
  titleLabel.add_css_class("reader-archive-title");
  titleLabel.set_xalign(0);
  singleLine(bookTitleLabel, "reader-archive-subtitle").set_text(inputs.title);
  titleColumn.append(titleLabel);
  titleColumn.append(bookTitleLabel);
  titleColumn.set_hexpand(true);
  titleColumn.set_valign(Gtk::Align::CENTER);
  header.append(titleColumn);

  closeIcon = std::make_unique<TalvoIcon>(TalvoIconAsset::close, closeIconSize);
  closeIcon->set_halign(Gtk::Align::CENTER);
  closeIcon->set_valign(Gtk::Align::CENTER);
  closeButton.set_child(*closeIcon);
  closeButton.add_css_class("reader-archive-close");
  closeButton.set_name("reader.archive.close");
  closeButton.set_valign(Gtk::Align::CENTER);
  closeButton.signal_clicked().connect([this] {
    if (!selected && inputs.dismiss) inputs.dismiss();
  });
  header.append(closeButton);
  panel.append(header);

  // The model's strings are mere placeholders, one for each entry. Rows look up their data in
  // `listed` by position, so the two must keep the same length and order.
  rowModel = Gtk::StringList::create({});
  auto factory = Gtk::SignalListItemFactory::create();
  factory->signal_setup().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) { setUpRow(item); });
  factory->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) { bindRow(item); });
  // The list has no selection of its own, since every row is a button that handles its click.
  list = Gtk::make_managed<Gtk::ListView>(Gtk::NoSelection::create(rowModel), factory);
  list->add_css_class("reader-archive-list");
  list->set_margin_start(24);
  list->set_margin_end(24);
  list->set_margin_bottom(24);
  scroller.set_child(*list);
  scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller.set_vexpand(true);
  messageLabel.add_css_class("reader-archive-message");
  messageLabel.set_justify(Gtk::Justification::CENTER);
  messageLabel.set_wrap(true);
  messageLabel.set_halign(Gtk::Align::CENTER);
  messageLabel.set_valign(Gtk::Align::CENTER);
  // showContent switches between these two pages by name, so the names must match there.
  content.add(scroller, "list");
  content.add(messageLabel, "message");
  content.set_vexpand(true);
  panel.append(content);
  leftOutNote.add_css_class("reader-archive-note");
  leftOutNote.set_name("reader.archive.leftOut");
  leftOutNote.set_wrap(true);
  leftOutNote.set_xalign(0);
  leftOutNote.set_visible(false);
  panel.append(leftOutNote);

  auto keys = Gtk::ShortcutController::create();
  keys->set_scope(Gtk::ShortcutScope::LOCAL);
  keys->add_shortcut(Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_Escape),
                                           Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
                                             // Returning false lets the key travel on instead of
                                             // ending here while an entry is open. Otherwise
                                             // Escape counts as handled, even when no dismiss
                                             // function was given.
                                             if (selected || !closeButton.is_sensitive()) return false;
                                             if (inputs.dismiss) inputs.dismiss();
                                             return true;
                                           })));
  add_controller(keys);

  // Runs each time the view comes on screen, so returning to it reads the archive again. The
  // resume is still tried only once, because didAttemptResume outlives the mapping.
  signal_map().connect([this] {
    isDesktopCommandPublisherActive = true;
    publishDesktopCommands();
    startListing();
  });
  // With the flag cleared, a later closeEntry publishes nothing while the view is off screen.
  signal_unmap().connect([this] {
    listing.cancel();
    isDesktopCommandPublisherActive = false;
    withdrawDesktopCommands();
  });
  languageConnection = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  applyTexts();
  showContent();
}

// The lifetime ends first, before the state that the guarded callbacks use goes away. The reader
// is a member and would be destroyed before the Gtk::Overlay base, so it is taken out while the
// overlay is still whole.
ArchiveReaderView::~ArchiveReaderView() {
  lifetime.end();
  listing.cancel();
  languageConnection.reset();
  if (entryReader) remove_overlay(*entryReader);
}

// Runs at construction and again on each language change. The error is kept as listingError and
// not just as text, so that its message can be produced anew in the new language.
void ArchiveReaderView::applyTexts() {
  titleLabel.set_text(AppLanguage::localized("reader.archiveTitle"));
  const auto done = AppLanguage::localized("common.done");
  palvik::setTooltip(closeButton, done);
  setAccessibleLabel(closeButton, done);
  if (listingError) errorMessage = listingError->localizedDescription();
  showContent();
}

// Picks the visible page from `listed` and errorMessage, so it must be called after either
// changes. A filled list wins: entries already listed stay on screen during a new listing and also
// after one that fails.
void ArchiveReaderView::showContent() {
  // What the listing leaves out, and why, under the list or its message.
  std::string names;
  // Joins with commas between names only: "A" and "B" become "A, B", and a single name stays as it
  // is.
  for (const auto& name : leftOutBooks) names += (names.empty() ? "" : ", ") + name;
  leftOutNote.set_visible(!leftOutBooks.empty());
  leftOutNote.set_text(leftOutBooks.empty() ? "" : AppLanguage::localized("reader.archiveEPUBLeftOut", names));
  if (!listed.empty()) {
    content.set_visible_child("list");
    return;
  }
  if (errorMessage) {
    messageLabel.set_text(*errorMessage);
    messageLabel.set_name("reader.archive.message");
  } else {
    messageLabel.set_text(AppLanguage::localized("reader.readingArchive"));
    // The label's name differs between the loading and the error state, which tells them apart
    // without reading the localized text.
    messageLabel.set_name("reader.archive.loading");
  }
  content.set_visible_child("message");
}

// Stops a listing still under way and gives the new one its own cancel handle. The old error is
// cleared before showContent, so an empty screen goes back to the reading message.
void ArchiveReaderView::startListing() {
  listing.cancel();
  listing = runtime::Cancellable();
  errorMessage.reset();
  listingError.reset();
  showContent();
  struct Listing {
    std::expected<std::vector<ArchiveTextEntry>, ReaderLoadError> entries;
    std::vector<std::string> leftOut;
  };
  // The work gets copies of the path and the format and never touches the view, which may change
  // or go while the archive is being read.
  runtime::runInBackground(
      [url = inputs.url, format = inputs.format] {
        // Only ZIP archives report books that were left out; for any other format the names stay
        // empty, which hides the note.
        if (format != ReaderArchiveFormat::zip) return Listing{RarTextArchive::entries(url), {}};
        return Listing{ZipTextArchive::entries(url), ZipTextArchive::leftOutBooks(url)};
      },
      lifetime.guard([this](Listing result) {
        // Must come before applyListing, whose showContent call reads these names on success and
        // on failure alike.
        leftOutBooks = std::move(result.leftOut);
        applyListing(std::move(result.entries));
      }),
      listing);
}

// A failure changes nothing but the error: the earlier entries, their rows and the pending resume
// are left alone, so a later successful listing can still resume.
void ArchiveReaderView::applyListing(std::expected<std::vector<ArchiveTextEntry>, ReaderLoadError> result) {
  if (!result) {
    g_warning("archive listing failed: %s", result.error().toRaw().c_str());
    listingError = result.error();
    errorMessage = result.error().localizedDescription();
    showContent();
    return;
  }
  // The entries are replaced before the model, because changing the model makes the list bind
  // rows, and bindRow reads `listed`.
  listed = std::move(*result);
  std::vector<Glib::ustring> positions;
  positions.reserve(listed.size());
  for (std::size_t i = 0; i < listed.size(); ++i) positions.push_back(std::to_string(i));
  // Replaces the whole model in one change. Going from five entries to three removes 5 items at 0
  // and inserts "0", "1" and "2".
  rowModel->splice(0, rowModel->get_n_items(), positions);
  showContent();
  resumeInitialEntryIfNeeded();
}

// The flag is set before the other tests, so only the first successful listing can reopen an
// entry. Without it, an entry the user has closed would open again the next time the view is
// mapped.
void ArchiveReaderView::resumeInitialEntryIfNeeded() {
  if (didAttemptResume) return;
  didAttemptResume = true;
  if (!inputs.resumesInitialEntry) return;
  // Opens directly rather than through selectEntry, as there is no row click here that has to
  // finish first.
  if (const auto index = archiveEntryToResume(listed, progress)) openEntry(listed[*index]);
}

// Builds an empty row that the list reuses for different entries; bindRow fills it in. The order
// of children (icon box, column with name and path, size) is what bindRow walks through, so change
// both together.
void ArchiveReaderView::setUpRow(const Glib::RefPtr<Gtk::ListItem>& item) {
  // The button inside takes the clicks, so the list item must not react as well.
  item->set_activatable(false);
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->add_css_class("reader-archive-row");
  // Half the gap goes above and half below each row, 5 and 5, so neighbouring rows stand 10 apart.
  button->set_margin_top(rowGap / 2);
  button->set_margin_bottom(rowGap / 2);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, headerSpacing);
  auto* iconBox = Gtk::make_managed<Gtk::Box>();
  iconBox->add_css_class("reader-archive-row-icon");
  iconBox->set_valign(Gtk::Align::CENTER);
  auto* icon = Gtk::make_managed<TalvoIcon>(TalvoIconAsset::readerMode, entryIconSize);
  icon->set_hexpand(true);
  icon->set_halign(Gtk::Align::CENTER);
  // The icon centres inside its square; the square itself keeps its size.
  iconBox->set_hexpand(false);
  icon->set_valign(Gtk::Align::CENTER);
  iconBox->set_size_request(48, 48);
  iconBox->append(*icon);
  row->append(*iconBox);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 3);
  column->set_valign(Gtk::Align::CENTER);
  column->set_hexpand(true);
  column->append(singleLine(*Gtk::make_managed<Gtk::Label>(), "reader-archive-row-name"));
  column->append(singleLine(*Gtk::make_managed<Gtk::Label>(), "reader-archive-row-detail"));
  row->append(*column);
  auto& size = singleLine(*Gtk::make_managed<Gtk::Label>(), "reader-archive-row-detail");
  size.set_margin_start(8);
  row->append(size);
  button->set_child(*row);
  // A raw pointer, because the item holds the button and the button holds this handler: a counted
  // reference here would close a cycle and keep all three alive.
  GtkListItem* raw = item->gobj();
  button->signal_clicked().connect([this, raw] {
    // The position is read at the click and not at setup, since a reused row changes its entry. An
    // unbound item reports GTK's invalid position, the largest unsigned value, which the range
    // check turns away.
    const auto position = gtk_list_item_get_position(raw);
    if (position < listed.size()) selectEntry(listed[position]);
  });
  item->set_child(*button);
}

// Fills a row for its current position, and runs again whenever the row is reused. Everything that
// depends on the entry must therefore be set each time, including the size label's visibility.
void ArchiveReaderView::bindRow(const Glib::RefPtr<Gtk::ListItem>& item) {
  const auto position = item->get_position();
  auto* button = dynamic_cast<Gtk::Button*>(item->get_child());
  if (!button || position >= listed.size()) return;
  const auto& entry = listed[position];
  const auto name = archiveEntryDisplayName(entry.path);
  button->set_name("reader.archive.entry." + std::to_string(position));
  setAccessibleLabel(*button, name);
  auto* row = button->get_child();
  // Steps past the icon box to the text column; the size label is the column's next sibling.
  auto* column = row->get_first_child()->get_next_sibling();
  auto* nameLabel = dynamic_cast<Gtk::Label*>(column->get_first_child());
  auto* pathLabel = dynamic_cast<Gtk::Label*>(nameLabel->get_next_sibling());
  auto* sizeLabel = dynamic_cast<Gtk::Label*>(column->get_next_sibling());
  nameLabel->set_text(name);
  pathLabel->set_text(entry.path);
  // A size of 0 is hidden instead of being shown as a zero count.
  sizeLabel->set_visible(entry.size != 0);
  sizeLabel->set_text(byteCountText(entry.size, AppLanguage::currentTag()));
}

// The entry is captured by value, since the reference points into `listed`, which a new listing
// may replace before the idle callback runs. Tracking the view drops the callback if the view is
// destroyed first.
void ArchiveReaderView::selectEntry(const ArchiveTextEntry& entry) {
  // The row's own click finishes before the reader covers it.
  Glib::signal_idle().connect_once(sigc::track_obj([this, entry] { openEntry(entry); }, *this));
}

// Does nothing while an entry is open, so a second click queued before the first one took effect
// is ignored. `selected` is set only once the caller has returned a reader; a null one leaves the
// list as it was.
void ArchiveReaderView::openEntry(const ArchiveTextEntry& entry) {
  if (selected || !inputs.makeEntryReader) return;
  ArchiveEntryReaderRequest request;
  request.url = inputs.url;
  request.format = inputs.format;
  request.entry = entry;
  // The saved position is passed on only if it belongs to this entry; any other entry starts at
  // its beginning.
  request.initialProgress = archiveEntryInitialProgress(entry, progress);
  request.archiveEntryPath = entry.path;
  // The same for all entries of one archive; archiveEntryPath tells them apart.
  request.sourceIdentifier = inputs.url.string();
  request.onProgressChange =
      lifetime.guard([this](const ReaderReadingProgress& saved) { return recordProgress(saved); });
  request.dismiss = lifetime.guard([this] { closeEntry(); });
  request.desktopCommandsEnabled = inputs.desktopCommandsEnabled;
  request.desktopReaderResumeGeneration = resumeGeneration;
  auto reader = inputs.makeEntryReader(std::move(request));
  if (!reader) return;
  selected = entry;
  entryReader = std::move(reader);
  entryReader->set_hexpand(true);
  entryReader->set_vexpand(true);
  add_overlay(*entryReader);
  panel.set_visible(false);
  closeButton.set_sensitive(false);
  // Comes after `selected` is set, so the command is published again as disabled.
  publishDesktopCommands();
}

// Undoes openEntry. A repeated call finds no reader and returns, so the widget is handed over for
// deletion once only. `progress` keeps the last accepted position, from which the same entry
// starts when it is opened again.
void ArchiveReaderView::closeEntry() {
  if (!entryReader) return;
  remove_overlay(*entryReader);
  // The reader usually closes from its own handler, which must finish first.
  runtime::deleteWhenIdle(entryReader.release());
  selected.reset();
  panel.set_visible(true);
  closeButton.set_sensitive(true);
  publishDesktopCommands();
}

// Asks the caller to store the position first and remembers it only if that worked, so `progress`
// never runs ahead of a failed save. Without a storing function the position is kept in memory and
// reported as accepted.
bool ArchiveReaderView::recordProgress(const ReaderReadingProgress& saved) {
  if (inputs.onProgressChange && !inputs.onProgressChange(saved)) return false;
  progress = saved;
  return true;
}

// Checks the state again, because the command was handed out earlier and an entry may have been
// opened since.
void ArchiveReaderView::closeFromDesktopCommand() {
  if (inputs.desktopCommandsEnabled && !selected && inputs.dismiss) inputs.dismiss();
}

// Reports the present state under this view's own ID, and has to be called after each change of
// `selected`. With an entry open the command is still published, only disabled; removing it is
// left to withdrawDesktopCommands.
void ArchiveReaderView::publishDesktopCommands() {
  if (!isDesktopCommandPublisherActive || !inputs.desktopCommandReporter) return;
  DesktopReaderCommandContext context;
  context.isEnabled = commandsEnabled();
  context.close = lifetime.guard([this] { closeFromDesktopCommand(); });
  inputs.desktopCommandReporter(DesktopReaderCommandLayer::archive, desktopCommandOwnerID, std::move(context));
}

// Does not look at the active flag, which the unmap handler has already cleared when it calls
// this.
void ArchiveReaderView::withdrawDesktopCommands() {
  if (inputs.desktopCommandReporter)
    inputs.desktopCommandReporter(DesktopReaderCommandLayer::archive, desktopCommandOwnerID, std::nullopt);
}

// Repeating the current value does nothing: starting from 0, another 0 is ignored and 1 publishes
// again. The new value also goes into the request of the next entry opened.
void ArchiveReaderView::setDesktopReaderResumeGeneration(int generation) {
  if (generation == resumeGeneration) return;
  resumeGeneration = generation;
  isDesktopCommandPublisherActive = true;
  publishDesktopCommands();
}

} // namespace reader
