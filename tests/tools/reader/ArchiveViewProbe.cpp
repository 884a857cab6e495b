// Shows the archive reader screen of a ZIP or RAR book in a window, with a
// plain entry reader that loads the entry through its stream and shows the
// first lines of the complete document (Escape or its button closes it).
//   talvo-archive-view-probe FILE [zip|rar]
#include "palvik/PalvikStyle.h"
#include "reader/archive/ArchiveReaderView.h"
#include "reader/formats/RarTextArchive.h"
#include "reader/formats/ZipTextArchive.h"

#include <gtkmm.h>

#include <clocale>
#include <iostream>

namespace {

// Applied to a std::string, so this is a limit in bytes.
constexpr std::size_t shownCharacters = 1200;

// Starts loading its entry in the constructor and shows the beginning of the first chunk of each
// document delivered. The close button reports a reading position and then asks to be dismissed.
class PlainEntryReader : public Gtk::Box {
public:
  explicit PlainEntryReader(reader::ArchiveEntryReaderRequest request)
      : Gtk::Box(Gtk::Orientation::VERTICAL, 8), request(std::move(request)) {
    set_name("probe.entry.reader");
    add_css_class("reader-archive-panel");
    close.set_label("Close");
    close.set_name("probe.entry.close");
    close.set_halign(Gtk::Align::START);
    close.signal_clicked().connect([this] { finish(); });
    // The parameter of the same name has been moved from, so the member is read through this.
    heading.set_text(this->request.entry.path);
    heading.add_css_class("reader-archive-title");
    body.set_wrap(true);
    body.set_xalign(0);
    body.set_valign(Gtk::Align::START);
    body.add_css_class("reader-archive-row-detail");
    set_margin_start(24);
    set_margin_end(24);
    set_margin_top(12);
    append(close);
    append(heading);
    append(body);
    auto handlers =
        reader::ReaderDocumentStream::Handlers{[this](reader::ReaderDocument document) {
                                                 shownChunks = static_cast<std::int64_t>(document.chunks.size());
                                                 std::string text =
                                                     document.chunks.empty() ? std::string() : std::string(document.chunks[0]);
                                                 // The cut can fall inside a character: after one
                                                 // ASCII letter and 399 three-byte characters, 1198
                                                 // bytes are used and 2 belong to the next one.
                                                 // make_valid replaces such a broken end, so the
                                                 // label gets valid UTF-8.
                                                 if (text.size() > shownCharacters) text.resize(shownCharacters);
                                                 body.set_text(Glib::ustring(text).make_valid());
                                               },
                                               [this](std::optional<reader::ReaderLoadError> error) {
                                                 // The end of the load also arrives here without an
                                                 // error, and then the text stays.
                                                 if (error) body.set_text(error->localizedDescription());
                                               }};
    stream = this->request.format == ReaderArchiveFormat::zip
                 ? reader::ZipTextArchive::loadStream(this->request.url, this->request.entry, std::move(handlers))
                 : reader::RarTextArchive::loadStream(this->request.url, this->request.entry, std::move(handlers));
  }

private:
  // Stores the position first and dismisses last, touching nothing of this object afterwards. A
  // refused position is only reported and does not keep the reader open.
  void finish() {
    reader::ReaderReadingProgress progress;
    progress.archiveEntryPath = request.archiveEntryPath;
    // Still 0 if the reader is closed before a document has arrived.
    progress.totalChunks = shownChunks;
    progress.updatedAt = foundation::Date::now();
    if (!request.onProgressChange(progress)) std::cerr << "position not stored\n";
    request.dismiss();
  }

  reader::ArchiveEntryReaderRequest request;
  Gtk::Button close;
  Gtk::Label heading;
  Gtk::Label body;
  std::int64_t shownChunks = 0;
  // Declared last, so it is destroyed first, while the labels its handlers write to still exist.
  std::unique_ptr<reader::ReaderDocumentStream> stream;
};

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: " << argv[0] << " FILE [zip|rar]\n";
    return 2;
  }
  std::setlocale(LC_ALL, "");
  const std::filesystem::path file = argv[1];
  // A given format wins over the file name, and any word but "rar" means ZIP. Without one, only
  // the extension ".rar" picks RAR.
  const bool rar = argc > 2 ? std::string(argv[2]) == "rar" : file.extension() == ".rar";
  // NON_UNIQUE lets each run open its own window instead of passing the activation to a probe
  // already running.
  auto app = Gtk::Application::create("org.talvobrowser.ArchiveViewProbe", Gio::Application::Flags::NON_UNIQUE);
  app->signal_activate().connect([&] {
    palvik::installStyle();
    // Lives beyond this handler, and the hide handler below deletes it.
    auto* window = new Gtk::Window();
    window->set_title("Archive");
    window->set_default_size(720, 560);
    reader::ArchiveReaderInputs inputs;
    inputs.url = file;
    inputs.title = file.stem().string();
    inputs.format = rar ? ReaderArchiveFormat::rar : ReaderArchiveFormat::zip;
    inputs.onProgressChange = [](const reader::ReaderReadingProgress& p) {
      std::cout << "saved position in " << p.archiveEntryPath.value_or("?") << std::endl;
      return true;
    };
    inputs.dismiss = [window] { window->close(); };
    inputs.makeEntryReader = [](reader::ArchiveEntryReaderRequest request) -> std::unique_ptr<Gtk::Widget> {
      return std::make_unique<PlainEntryReader>(std::move(request));
    };
    window->set_child(*Gtk::make_managed<reader::ArchiveReaderView>(std::move(inputs)));
    app->add_window(*window);
    // The pointer is captured by value because the local variable is gone by the time the window
    // hides.
    window->signal_hide().connect([window] { delete window; });
    window->present();
  });
  // Only the program name is passed on, since GApplication would otherwise try to handle the file
  // argument itself.
  return app->run(1, argv);
}
