/*
 * Shows one native chooser at a time for picking a book and hands the result to the completion
 * given to present. The picker owns the chooser until close, which a response, a new request or
 * the destructor brings about. The completion is moved out before it runs, so it fires at most
 * once.
 */
#include "window/ReaderBookFilePicker.h"

#include "language/AppLanguage.h"
#include "language/LocalizationKey.h"
#include "runtime/CallbackGuard.h"
#include "runtime/GLibOwnership.h"

namespace {

// The pattern must begin with "*.": makeFilter cuts two characters, so "*.epub" gives the suffix
// "epub", still ended by the literal's null.
struct Filter {
  const char* pattern;
  const char* mimeType;
};
// In the order the chooser offers them: text, EPUB, ZIP, RAR.
constexpr Filter bookFilters[] = {{"*.txt", "text/plain"},
                                  {"*.epub", "application/epub+zip"},
                                  {"*.zip", "application/zip"},
                                  {"*.rar", "application/vnd.rar"}};

// Returns a new reference that the caller must adopt. A file passes when either its suffix or its
// MIME type matches an entry.
GtkFileFilter* makeFilter(ReaderBookFilePicker::Kind kind) {
  GtkFileFilter* filter = gtk_file_filter_new();
  // Without a name the chooser's filter list shows a blank entry.
  const auto name = AppLanguage::localized(kind == ReaderBookFilePicker::Kind::epub ? l10nKey("reader.import.epubFilter")
                                                                                   : l10nKey("reader.import.bookFilter"));
  gtk_file_filter_set_name(filter, name.c_str());
  for (const auto& entry : bookFilters) {
    if (kind == ReaderBookFilePicker::Kind::epub && std::string_view(entry.pattern) != "*.epub") continue;
    // Patterns in both cases: "Notes.TXT" is a book too.
    gtk_file_filter_add_suffix(filter, std::string_view(entry.pattern).substr(2).data());
    gtk_file_filter_add_mime_type(filter, entry.mimeType);
  }
  return filter;
}

} // namespace

ReaderBookFilePicker::~ReaderBookFilePicker() {
  // A picker that goes away while the dialog is open drops its completion without an answer.
  completion = nullptr;
  close();
}

void ReaderBookFilePicker::present(Gtk::Window* parent, Kind kind, Completion done) {
  if (chooser) {
    // A request made while a chooser is open answers the earlier one as cancelled, so its caller
    // is not left waiting when `completion` is replaced below.
    auto previous = std::move(completion);
    close();
    if (previous) previous(ReaderBookPick{{}, ReaderBookPick::userCancelledCode});
  }
  completion = std::move(done);
  chooser =
      gtk_file_chooser_native_new(AppLanguage::localized("reader.localImport").c_str(),
                                  parent ? parent->gobj() : nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), FALSE);
  const auto filter = runtime::GObjectRef<GtkFileFilter>::adopt(makeFilter(kind));
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter.get());
  gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(chooser), filter.get());
  // The handler gets `this` as a plain pointer, so close must disconnect it before the picker is
  // gone.
  g_signal_connect(chooser, "response", G_CALLBACK(responded), this);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void ReaderBookFilePicker::close() {
  if (!chooser) return;
  // Clearing the field first makes a repeated close return at once, while the adopted reference
  // keeps the dialog valid until the end of this function.
  const auto going = runtime::GObjectRef<GtkFileChooserNative>::adopt(std::exchange(chooser, nullptr));
  g_signal_handlers_disconnect_by_data(going.get(), this);
  gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(going.get()));
}

ReaderBookPick ReaderBookFilePicker::pickFor(int response, GtkFileChooser* chooser) {
  if (response != GTK_RESPONSE_ACCEPT) return ReaderBookPick{{}, ReaderBookPick::userCancelledCode};
  ReaderBookPick pick;
  const auto files = runtime::GObjectRef<GListModel>::adopt(gtk_file_chooser_get_files(chooser));
  const guint count = files ? g_list_model_get_n_items(files.get()) : 0;
  for (guint i = 0; i < count; ++i) {
    const auto file = runtime::GObjectRef<GFile>::adopt(G_FILE(g_list_model_get_item(files.get(), i)));
    // Files without a local path are skipped, so an accepted choice can still give an empty list.
    if (const runtime::GLibText path(g_file_get_path(file.get())); path) pick.files.emplace_back(path.get());
  }
  return pick;
}

void ReaderBookFilePicker::responded(GtkNativeDialog* dialog, int response, gpointer data) {
  runtime::callFromC("book file choice", [&] {
    auto* self = static_cast<ReaderBookFilePicker*>(data);
    // The files are read before close destroys the chooser. The completion runs last and nothing
    // touches `self` after it, so it may present the picker again or delete it.
    auto pick = pickFor(response, GTK_FILE_CHOOSER(dialog));
    auto done = std::move(self->completion);
    self->close();
    if (done) done(std::move(pick));
  });
}
