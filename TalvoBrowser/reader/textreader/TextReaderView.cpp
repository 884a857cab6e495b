#include "reader/textreader/TextReaderView.h"

#include "language/AppLanguage.h"
#include "reader/textreader/TextReaderChromeInputs.h"
#include "reader/textreader/TextReaderPageBackground.h"

namespace reader {

namespace {

constexpr int loadingSpinnerSize = 32;
constexpr double loadingTextOpacity = 0.7;
// gtk-xft-dpi is 1024 × dots per inch; 96 dpi is the unscaled desktop.
constexpr double unscaledXftDpi = 96.0 * 1024;

Pango::AttrList colouredText(const ReaderColor& color) {
  Pango::AttrList attributes;
  auto channel = [](double value) { return static_cast<guint16>(value * 65535); };
  auto foreground = Pango::Attribute::create_attr_foreground(channel(color.red), channel(color.green), channel(color.blue));
  attributes.insert(foreground);
  return attributes;
}

} // namespace

TextReaderView::TextReaderView(TextReaderInputs inputs, runtime::UserDefaults& defaults)
    : backgroundWatch([this] { readerModel->handleEnterBackground(); }) {
  set_name("reader.text");
  set_hexpand(true);
  set_vexpand(true);
  set_focusable(true);
  readerModel = std::make_unique<TextReaderModel>(std::move(inputs), defaults);
  const auto dismiss = [this] { readerModel->dismiss(); };

  backgroundSettings = readerModel->settings();
  background = makeReadingBackground(backgroundSettings);
  set_child(*background);

  spinner.set_size_request(loadingSpinnerSize, loadingSpinnerSize);
  spinner.set_spinning(true);
  loadingLabel.set_opacity(loadingTextOpacity);
  loadingLabel.set_name("reader.loading");
  loadingBox.set_halign(Gtk::Align::CENTER);
  loadingBox.set_valign(Gtk::Align::CENTER);
  loadingBox.append(spinner);
  loadingBox.append(loadingLabel);
  loadingLayer.set_child(loadingBox);
  loadingBack = ReaderBackButton::make(dismiss);
  loadingLayer.add_overlay(*loadingBack);

  errorLayer.set_child(message);
  errorBack = ReaderBackButton::make(dismiss);
  errorLayer.add_overlay(*errorBack);

  sizeProbe.set_can_target(false);
  sizeProbe.set_hexpand(true);
  sizeProbe.set_vexpand(true);
  sizeProbe.signal_resize().connect([this](int width, int height) { resized(width, height); });
  add_overlay(sizeProbe);

  content.add(loadingLayer, "loading");
  content.add(errorLayer, "error");
  content.add(pages, "pages");
  content.set_hexpand(true);
  content.set_vexpand(true);
  add_overlay(content);
  add_overlay(*Gtk::make_managed<TextReaderChrome>(*readerModel));

  auto keys = Gtk::EventControllerKey::create();
  keys->signal_key_pressed().connect(
      [this](guint keyval, guint, Gdk::ModifierType state) { return keyPressed(keyval, state); }, false);
  add_controller(keys);
  // A click on the page takes the keys back from whatever had them.
  auto click = Gtk::GestureClick::create();
  click->signal_pressed().connect([this](int, double, double) { grab_focus(); });
  add_controller(click);

  signal_map().connect([this] {
    readerModel->handleAppear();
    backgroundWatch.watch(*this);
    Glib::signal_idle().connect_once(sigc::track_obj([this] { grab_focus(); }, *this), Glib::PRIORITY_HIGH_IDLE);
  });
  signal_unmap().connect([this] {
    backgroundWatch.stop();
    readerModel->handleDisappear();
  });
  modelChanged = readerModel->changed.connect([this] { refresh(); });
  languageChanged = AppLanguage::signalChanged().connect([this] { applyTexts(); });
  if (auto settings = Gtk::Settings::get_default()) {
    scaleChanged = settings->property_gtk_xft_dpi().signal_changed().connect([this] { updateTextScale(); });
  }
  if (auto application = Gio::Application::get_default()) {
    applicationShutdown = application->signal_shutdown().connect([this] { readerModel->handleEnterBackground(); });
  }
  updateTextScale();
  applyTexts();
  refresh();
}

TextReaderView::~TextReaderView() {
  modelChanged.disconnect();
  languageChanged.disconnect();
  scaleChanged.disconnect();
  applicationShutdown.disconnect();
  backgroundWatch.stop();
  // A reader that goes without being unmapped still leaves its position behind.
  readerModel->handleDisappear();
  saveAlert.reset();
}

void TextReaderView::applyTexts() {
  loadingLabel.set_text(AppLanguage::localized("reader.loading"));
  const auto back = AppLanguage::localized("reader.back");
  for (auto* button : {loadingBack.get(), errorBack.get()}) {
    button->set_tooltip_text(back);
    setAccessibleLabel(*button, back);
  }
}

void TextReaderView::updateTextScale() {
  int dpi = -1;
  if (auto settings = Gtk::Settings::get_default()) dpi = settings->property_gtk_xft_dpi().get_value();
  readerModel->setTextScale(dpi > 0 ? dpi / unscaledXftDpi : 1.0);
}

void TextReaderView::resized(int width, int height) {
  const ReaderSize size{static_cast<double>(width), static_cast<double>(height)};
  if (size == containerSize) return;
  containerSize = size;
  // The geometry follows the size; pagination follows the geometry.
  readerModel->setScreenGeometry(readerModel->spreadGeometry(size));
}

void TextReaderView::refresh() {
  auto& model = *readerModel;
  const auto& settings = model.settings();
  if (!(settings == backgroundSettings)) {
    backgroundSettings = settings;
    auto replacement = makeReadingBackground(settings);
    set_child(*replacement);
    background = std::move(replacement);
  }
  if (containerSize.width > 0) model.setScreenGeometry(model.spreadGeometry(containerSize));

  auto ink = colouredText(settings.pageTextColor());
  loadingLabel.set_attributes(ink);
  if (model.document()) {
    content.set_visible_child("pages");
    pages.show(model.currentSpreadPages(), model.screenGeometry(), model.textStyle(), model.paginationReady());
  } else if (model.errorMessage()) {
    message.setMessage(*model.errorMessage());
    content.set_visible_child("error");
  } else {
    content.set_visible_child("loading");
  }
  updateSaveAlert();
}

void TextReaderView::updateSaveAlert() {
  const auto& error = readerModel->progressSaveError();
  if (!error) {
    if (saveAlert) {
      saveAlert->hide();
      // The alert may be running the handler that got here.
      Glib::signal_idle().connect_once([alert = std::shared_ptr<Gtk::MessageDialog>(std::move(saveAlert))] {});
    }
    return;
  }
  // A reader on its way out (its window closing) leaves no alert behind.
  if (saveAlert || !get_mapped()) return;
  saveAlert = std::make_unique<Gtk::MessageDialog>(AppLanguage::localized("reader.progressSaveFailed"), false,
                                                   Gtk::MessageType::ERROR, Gtk::ButtonsType::NONE, true);
  saveAlert->set_name("reader.progressSaveFailed");
  saveAlert->set_secondary_text(*error);
  saveAlert->add_button(AppLanguage::localized("common.done"), Gtk::ResponseType::CANCEL);
  if (auto* window = dynamic_cast<Gtk::Window*>(get_root())) saveAlert->set_transient_for(*window);
  // Any way the alert goes (its button, Escape, the window manager) clears the error.
  saveAlert->signal_response().connect([this](int) { readerModel->clearProgressSaveError(); });
  saveAlert->show();
}

bool TextReaderView::keyPressed(guint keyval, Gdk::ModifierType state) {
  const auto modifiers = Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::ALT_MASK |
                             Gdk::ModifierType::SUPER_MASK | Gdk::ModifierType::META_MASK;
  if ((state & modifiers) != Gdk::ModifierType{}) return false;
  const bool rightToLeft = get_direction() == Gtk::TextDirection::RTL;
  switch (keyval) {
  case GDK_KEY_Page_Down:
  case GDK_KEY_KP_Page_Down: readerModel->turnPage(true); return true;
  case GDK_KEY_Page_Up:
  case GDK_KEY_KP_Page_Up: readerModel->turnPage(false); return true;
  case GDK_KEY_Right: readerModel->turnPage(!rightToLeft); return true;
  case GDK_KEY_Left: readerModel->turnPage(rightToLeft); return true;
  default: return false;
  }
}

} // namespace reader
