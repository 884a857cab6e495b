/*
 * Each row first brings its input or page to rest, then hands timeAction one action and a
 * condition that tells when its result is there. The two page rows read the same novel and the
 * import row a large book; both files are written on first use and kept for the rest of the
 * process. Page turn mode and font size live in the shared user defaults, so the rows that change
 * them set them back to the defaults afterwards.
 */
#include "ReaderPageRows.h"

#include <gdk/gdkkeysyms.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "../reader/SyntheticBooks.h"
#include "export/epub/TalvoEPUBWriter.h"
#include "reader/library/ReaderLibraryStore.h"
#include "reader/textreader/TextReaderSettingBindings.h"
#include "reader/textreader/TextReaderView.h"
#include "runtime/FileStorage.h"
#include "runtime/UserDefaults.h"

namespace responsiveness {

namespace {

namespace fs = std::filesystem;
using Keys = reader::TextReaderSettingKeys;

constexpr std::size_t pageNovelBytes = 2'000'000;
constexpr int pageNovelChapters = 100;
constexpr std::size_t epubPictureBytes = 200u * 1024 * 1024;

const fs::path& pageNovelFile(const fs::path& folder) {
  // The file is made once, in the folder of the first call. A later call with another folder still
  // gets that first path.
  static const fs::path file = [&] {
    const auto path = folder / "pages-novel.txt";
    (void)runtime::writeFileAtomically(path, readerbench::novel(pageNovelBytes, pageNovelChapters));
    return path;
  }();
  return file;
}

// Emits a key through the view's own key controllers, as the keyboard reaches it.
void pressKey(Gtk::Widget& widget, guint key) {
  GListModel* controllers = gtk_widget_observe_controllers(widget.gobj());
  // The walk stops at the first key controller that reports the key as handled, so one press is
  // not acted on twice. Each item comes with a reference of its own, which is dropped in the loop.
  bool handled = false;
  for (guint i = 0; i < g_list_model_get_n_items(controllers) && !handled; ++i) {
    auto* object = static_cast<GObject*>(g_list_model_get_item(controllers, i));
    if (GTK_IS_EVENT_CONTROLLER_KEY(object)) {
      gboolean done = FALSE;
      g_signal_emit_by_name(object, "key-pressed", key, 0u, GdkModifierType(0), &done);
      handled = done;
    }
    g_object_unref(object);
  }
  g_object_unref(controllers);
}

// A shown reader over the novel, its first pages laid out and painted.
struct ShownReader {
  Stage stage;
  reader::TextReaderView* view = nullptr;

  explicit ShownReader(const fs::path& folder) {
    reader::TextReaderInputs inputs;
    inputs.source = reader::TextReaderSource::file(pageNovelFile(folder), "Novel");
    view = Gtk::make_managed<reader::TextReaderView>(std::move(inputs), runtime::UserDefaults::standard());
    stage.window.set_child(*view);
    stage.waitUntilPainted([this] {
      auto& pagination = view->model().pagination();
      return pagination.paginationReady() && !pagination.currentPages().empty();
    });
  }
  // The view is managed, so taking it out of the window destroys it while the stage still exists.
  ~ShownReader() { stage.window.unset_child(); }
};

// Page Down in curl mode, until the curl has finished on the next page.
Row curlTurn(const fs::path& folder) {
  auto& defaults = runtime::UserDefaults::standard();
  // Both settings are written before the reader is built, because it is handed these same
  // defaults.
  defaults.setBool(Keys::operationGuideSeen, true);
  defaults.setInteger(Keys::pageTurnMode, reader::toRaw(reader::ReaderPageTurnMode::curl));
  ShownReader shown(folder);
  auto& curl = shown.view->surfaces().pageCurl();
  // A reader turns a while after the page shows: what the surface prepares when idle is ready.
  shown.stage.waitUntilPainted([&] {
    // More than one page must be kept, so that a page besides the shown one is prepared. The size
    // check also matters because all_of is true for an empty list.
    const auto kept = curl.keptPageIDs();
    return curl.get_mapped() && kept.size() > 1 &&
           std::ranges::all_of(kept, [&](const std::string& id) { return curl.isPictureReady(id); });
  });
  // That no turn is running is already true before the key press. Only a changed page id together
  // with it shows that the turn has ended on another page.
  const auto before = curl.shownPageID();
  auto row = timeAction(
      "page-curl turn", std::nullopt, shown.stage, [&] { pressKey(*shown.view, GDK_KEY_Page_Down); },
      [&] { return !curl.isTurning() && curl.shownPageID() != before; });
  defaults.setInteger(Keys::pageTurnMode, reader::TextReaderSettings::defaultPageTurnMode);
  return row;
}

// A larger font through the settings sheet's binding, until the new pages show.
Row fontChange(const fs::path& folder) {
  auto& defaults = runtime::UserDefaults::standard();
  defaults.setBool(Keys::operationGuideSeen, true);
  ShownReader shown(folder);
  auto& model = shown.view->model();
  reader::TextReaderSettingBindings bindings(model);
  const double size = model.settings().fontSize + 4;
  // This is a copy of the old first page's range. A larger font fits less text, so if that page
  // held 600 characters, the new first page must hold fewer than 600. Without this check the old
  // pages could pass for the new ones.
  const auto firstPage = model.pagination().currentPages().front().range;
  auto row = timeAction(
      "repagination after a font change", std::nullopt, shown.stage, [&] { bindings.fontSize().write(size); },
      [&] {
        auto& pagination = model.pagination();
        return model.settings().fontSize == size && pagination.paginationReady() &&
               !pagination.currentPages().empty() && pagination.currentPages().front().range.length < firstPage.length;
      });
  // Writes the default size, not the size found at the start.
  defaults.setDouble(Keys::fontSize.key, Keys::fontSize.fallback);
  return row;
}

// An illustrated book of 200 MiB: one chapter and pictures that do not compress, stored as they are.
const fs::path& largeEPUB(const fs::path& folder) {
  static const fs::path file = [&] {
    const auto path = folder / "illustrated.epub";
    const nembra::WebEPUBDocumentSnapshot page{
        "Illustrated", *foundation::URL::parse("https://talvobrowser.example/"), {{{}, "A chapter.", std::nullopt}}};
    (void)runtime::writeFileAtomically(
        path, TalvoEPUBWriter::makeBook("Illustrated", "One", foundation::UUID::random().uuidString(), page, {}).value());
    const auto pictures = folder / "pictures.bin";
    {
      // The fixed seed gives the same bytes in every process. The block holds 65,536 words of 8
      // bytes, or 512 KiB, so 400 rounds make the 200 MiB. The enclosing braces close the stream,
      // so everything is written out before libzip reads the file.
      std::mt19937_64 random(11);
      std::ofstream out(pictures, std::ios::binary);
      std::vector<std::uint64_t> block(1 << 16);
      for (std::size_t written = 0; written < epubPictureBytes; written += block.size() * sizeof(std::uint64_t)) {
        for (auto& word : block) word = random();
        out.write(reinterpret_cast<const char*>(block.data()), block.size() * sizeof(std::uint64_t));
      }
    }
    zip_t* zip = zip_open(path.c_str(), 0, nullptr);
    // libzip reads the source file only in zip_close, so pictures.bin must not be removed before
    // that call. The last two source arguments, 0 and -1, stand for the whole file.
    const auto index = zip_file_add(zip, "OEBPS/images/plates.bin", zip_source_file(zip, pictures.c_str(), 0, -1), 0);
    // Stored entries skip the deflate pass, which would cost time on random bytes and gain
    // nothing.
    zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    if (zip_close(zip) != 0) std::fprintf(stderr, "the 200 MiB book was not written\n");
    fs::remove(pictures);
    return path;
  }();
  return file;
}

// From the import to the book on the shelf.
Row importEPUB(const fs::path& folder) {
  const auto& book = largeEPUB(folder);
  // A new directory for each run, so the import never meets a copy of the book from an earlier
  // run.
  ReaderLibraryStore store(folder / ("epub-library-" + foundation::UUID::random().uuidString()));
  Stage stage;
  std::optional<ReaderLibraryStore::Result<ReaderBook>> imported;
  auto row = timeAction(
      "200 MiB EPUB import", std::nullopt, stage,
      [&] { store.importBook(book, std::nullopt, [&](auto result) { imported = std::move(result); }); },
      [&] { return imported.has_value(); });
  if (!*imported) row.action += " (import FAILED: " + imported->error().raw() + ")";
  std::error_code error;
  // The overload with an error code does not throw, so leftovers that cannot be deleted do not
  // lose the measured row.
  fs::remove_all(store.storageDirectory(), error);
  return row;
}

} // namespace

std::vector<Action> readerPageActions(const fs::path& folder) {
  // The folder is captured by value, because the actions run after this function has returned.
  return {
      {"curl", [folder] { return curlTurn(folder); }},
      {"fontchange", [folder] { return fontChange(folder); }},
      {"epubimport", [folder] { return importEPUB(folder); }},
  };
}

} // namespace responsiveness
