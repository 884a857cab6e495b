#include "reader/textreader/TextReaderPageArea.h"

#include "reader/layout/ReaderPagination.h"

namespace reader {

namespace {

constexpr int spinnerSize = 32;

void installPageStyle() {
  auto display = Gdk::Display::get_default();
  if (!display || g_object_get_data(G_OBJECT(display->gobj()), "talvo-reader-page-style")) return;
  auto provider = Gtk::CssProvider::create();
  // The page colour lies under the text views.
  provider->load_from_data("textview.talvo-reader-page, textview.talvo-reader-page > text "
                           "{ background-color: transparent; }\n");
  Gtk::StyleContext::add_provider_for_display(display, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_set_data_full(G_OBJECT(display->gobj()), "talvo-reader-page-style", g_object_ref(provider->gobj()),
                         g_object_unref);
}

} // namespace

TextReaderPageArea::TextReaderPageArea() {
  installPageStyle();
  set_name("reader.pageArea");
  set_hexpand(true);
  set_vexpand(true);
  spinner.set_size_request(spinnerSize, spinnerSize);
  put(spinner, 0, 0);
  spinner.set_visible(false);
}

TextReaderPageArea::~TextReaderPageArea() {
  for (auto& slot : slots)
    if (slot.frame) remove(*slot.frame);
  remove(spinner);
}

void TextReaderPageArea::show(const std::vector<ReaderPageSlice>& spread, const ReaderSpreadGeometry& geometry,
                              const ReaderTextStyle& style, bool ready) {
  spinner.set_visible(!ready || spread.empty());
  spinner.set_spinning(spinner.get_visible());
  if (spinner.get_visible())
    move(spinner, (geometry.viewport.width * static_cast<double>(geometry.spreadCount)) / 2 + geometry.contentOrigin.x -
                      spinnerSize / 2.0,
         geometry.contentOrigin.y + geometry.viewport.height / 2 - spinnerSize / 2.0);
  std::vector<std::string> ids;
  if (ready)
    for (const auto& page : spread) ids.push_back(page.id());
  if (ids == shownIDs && style == shownStyle && geometry == shownGeometry) return;
  shownIDs = ids;
  shownStyle = style;
  shownGeometry = geometry;

  for (auto& slot : slots) remove(*slot.frame);
  slots.clear();
  if (!ready) return;
  for (std::size_t i = 0; i < spread.size() && i < geometry.pageFrames.size(); ++i) {
    const auto& frame = geometry.pageFrames[i];
    Slot slot{std::make_unique<Gtk::Box>(), std::make_unique<Gtk::TextView>()};
    slot.frame->set_name("reader.page." + std::to_string(i));
    slot.frame->set_overflow(Gtk::Overflow::HIDDEN);
    slot.frame->set_size_request(static_cast<int>(frame.width), static_cast<int>(frame.height));
    slot.text->add_css_class("talvo-reader-page");
    slot.text->set_can_focus(false);
    slot.text->set_size_request(static_cast<int>(frame.width), -1);
    ReaderPagination::pageLook(spread[i], style, frame.size()).showIn(slot.text->gobj());
    slot.frame->append(*slot.text);
    put(*slot.frame, frame.x, frame.y);
    slots.push_back(std::move(slot));
  }
}

std::vector<Gtk::TextView*> TextReaderPageArea::pageViews() {
  std::vector<Gtk::TextView*> views;
  for (auto& slot : slots) views.push_back(slot.text.get());
  return views;
}

} // namespace reader
