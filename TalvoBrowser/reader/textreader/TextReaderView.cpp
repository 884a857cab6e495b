#include "reader/textreader/TextReaderView.h"

#include <fmt/format.h>

#include "app/style/WidgetCss.h"
#include "language/AppLanguage.h"
#include "palvik/Tooltip.h"
#include "reader/textreader/TextReaderChromeInputs.h"
#include "reader/textreader/TextReaderFindBarLayer.h"
#include "reader/textreader/TextReaderPageBackground.h"
#include "reader/textreader/TextReaderWindowOverviewLayer.h"

namespace reader {

namespace {

constexpr int loadingSpinnerSize = 32;
constexpr double loadingTextOpacity = 0.7;
// gtk-xft-dpi is 1024 × dots per inch; 96 dpi is the unscaled desktop.
constexpr double unscaledXftDpi = 96.0 * 1024;

Pango::AttrList colouredText(const ReaderColor& color) {
  Pango::AttrList attributes;
  auto channel = [](double value) { return static_cast<guint16>(value * 65535); };
  auto foreground =
      Pango::Attribute::create_attr_foreground(channel(color.red), channel(color.green), channel(color.blue));
  attributes.insert(foreground);
  return attributes;
}

bool turnsPages(guint keyval) {
  switch (keyval) {
  case GDK_KEY_space:
  case GDK_KEY_KP_Space:
  case GDK_KEY_Page_Down:
  case GDK_KEY_KP_Page_Down:
  case GDK_KEY_Page_Up:
  case GDK_KEY_KP_Page_Up:
  case GDK_KEY_Right:
  case GDK_KEY_KP_Right:
  case GDK_KEY_Left:
  case GDK_KEY_KP_Left:
  case GDK_KEY_Down:
  case GDK_KEY_KP_Down:
  case GDK_KEY_Up:
  case GDK_KEY_KP_Up: return true;
  default: return false;
  }
}

} // namespace

TextReaderView::TextReaderView(TextReaderInputs inputs, runtime::UserDefaults& defaults)
    : touchpad(
          {.changed = [this](ReaderSize translation) { readerModel->pageTurning().pageDragChanged(translation, {}); },
           .ended =
               [this](ReaderSize translation, ReaderSize predicted) {
                 // The curl surface has the page: a swipe curls it.
                 if (readerModel->pageTurning().curlActive() && readerModel->pageTurning().curlSurfaceAttached())
                   movingSurfaces->swipe(translation, predicted);
                 else
                   readerModel->pageTurning().pageDragEnded(translation, predicted, {});
               }}),
      wheel({.allowed = [this] { return readerModel->overlays().pageGesturesAllowed(); },
             .turn = [this](bool forward) { return readerModel->pageTurning().turnPage(forward, true); },
             .scrollStrip =
                 [this](double points) {
                   return movingSurfaces->autoScrollShown() && movingSurfaces->autoScroll().scrollBy(points);
                 }}),
      backgroundWatch([this] { readerModel->handleEnterBackground(); }) {
  set_name("reader.text");
  set_hexpand(true);
  set_vexpand(true);
  set_focusable(true);
  readerModel = std::make_unique<TextReaderModel>(std::move(inputs), defaults);
  // "book.<name>" resolves inside the book as "win.<name>" does in the window.
  insert_action_group(std::string(bookCommands.group), readerModel->commands().bookActions());
  const auto dismiss = [this] { readerModel->commands().dismiss(); };

  TextReaderPageAreaInputs pageInputs;
  pageInputs.cell.searchSelection = [this](const std::string& text) { readerModel->find().searchSelection(text); };
  pageInputs.cell.tapEnded = [this](std::int64_t slot, ReaderPoint location) {
    const auto& geometry = readerModel->pagination().screenGeometry();
    readerModel->pageTurning().pageTapped(slot, geometry.spreadCount, location, geometry.viewport, geometry.gap);
  };
  pageInputs.cell.dragChanged = [this](ReaderSize translation, ReaderPoint location) {
    readerModel->pageTurning().pageDragChanged(translation, location);
  };
  pageInputs.cell.dragEnded = [this](ReaderSize translation, ReaderSize predicted, ReaderPoint location) {
    readerModel->pageTurning().pageDragEnded(translation, predicted, location);
  };
  pageInputs.highlights = [this](const ReaderPageSlice& page) { return highlights(page); };
  pageInputs.gutterTapped = [this] { readerModel->pageTurning().gutterTapped(); };
  pages = std::make_unique<TextReaderPageArea>(std::move(pageInputs));
  pages->loadingSpinner().get_style_context()->add_provider(spinnerInk, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  touchpad.attach(*pages);
  wheel.attach(*pages);
  movingSurfaces = std::make_unique<TextReaderSurfaces>(
      *readerModel, *pages, *this, [this](const ReaderPageSlice& page) { return highlights(page); });

  backgroundSettings = readerModel->settings();
  background = makeReadingBackground(backgroundSettings);
  set_child(*background);

  spinner.set_size_request(loadingSpinnerSize, loadingSpinnerSize);
  spinner.get_style_context()->add_provider(spinnerInk, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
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
  safeAreaProbe.set_halign(Gtk::Align::START);
  safeAreaProbe.set_valign(Gtk::Align::START);
  add_overlay(safeAreaProbe);
  add_overlay(reservedRegionProbe);

  content.add(loadingLayer, "loading");
  content.add(errorLayer, "error");
  content.add(*pages, "pages");
  content.set_hexpand(true);
  content.set_vexpand(true);
  add_overlay(content);
  add_overlay(*Gtk::make_managed<TextReaderFindBarLayer>(*readerModel));
  // The read-aloud sheets lie below the notice: the playlist's title would be under it.
  add_overlay(*Gtk::make_managed<TextReaderChrome>(*readerModel, ReaderBatteryProvider::system(), [this] {
    // The chrome may hear of a failure before this view does.
    showNotice();
    return notice.bandHeight(get_width());
  }));
  add_overlay(*Gtk::make_managed<TextReaderWindowOverviewLayer>(*readerModel));
  add_overlay(notice);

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
    readerModel->pageTurning().showOperationGuideIfNeeded();
    backgroundWatch.watch(*this);
    takeKeys();
    // A focused widget that went away (a page cell, a closed panel) leaves the window without
    // focus; keys would then walk into the window's menus. The pages take them instead, but only
    // when nobody has them by then: Tab wrapping round from the last stop to the toolbar passes
    // through no focus at all.
    focusWatch.reset();
    if (auto* window = dynamic_cast<Gtk::Window*>(get_root()))
      focusWatch = window->property_focus_widget().signal_changed().connect([this, window] {
        if (!window->get_focus()) takeKeys(/*whenUnfocused=*/true);
      });
  });
  signal_unmap().connect([this] {
    focusWatch.reset();
    backgroundWatch.stop();
    // A curl cut short by leaving still makes its turn; a pending one would block every later turn.
    if (const auto& pending = readerModel->pageTurning().nativeCurlCommand())
      readerModel->pageTurning().nativeCurlTurnCompleted(pending->forward);
    readerModel->handleDisappear();
  });
  connections += readerModel->changed.connect([this] { refresh(); });
  connections += readerModel->overlaysChanged.connect([this] { overlaysUpdated(); });
  connections += readerModel->highlightsChanged.connect([this] { pages->refreshHighlights(); });
  connections += readerModel->autoPageSession().changed.connect([this] {
    if (readerModel->loading().document()) showPages();
  });
  connections += readerModel->pageTurning().verticalDragChanged.connect([this] {
    pages->setVerticalOffset(readerModel->pageTurning().verticalDragOffset(),
                             readerModel->pageTurning().verticalDragEasing());
  });
  connections += AppLanguage::signalChanged().connect([this] { applyTexts(); });
  if (auto settings = Gtk::Settings::get_default()) {
    connections += settings->property_gtk_xft_dpi().signal_changed().connect([this] { updateTextScale(); });
  }
  if (auto application = Gio::Application::get_default()) {
    connections += application->signal_shutdown().connect([this] { readerModel->handleEnterBackground(); });
  }
  updateTextScale();
  applyTexts();
  refresh();
}

TextReaderView::~TextReaderView() {
  // The last save below changes the model: nothing of this half-gone view may follow it.
  focusWatch.reset();
  connections.reset();
  // A screen handed to its window goes with the window: by then the overlay has
  // let go of its children and its GObject is gone.
  if (guide && gobj()) remove_overlay(*guide);
  backgroundWatch.stop();
  // A reader that goes without being unmapped still leaves its position behind.
  readerModel->handleDisappear();
  saveAlert.reset();
}

void TextReaderView::applyTexts() {
  loadingLabel.set_text(AppLanguage::localized("reader.loading"));
  const auto back = AppLanguage::localized("reader.back");
  for (auto* button : {loadingBack.get(), errorBack.get()}) {
    palvik::setTooltip(*button, back);
    setAccessibleLabel(*button, back);
  }
  if (guide) guide->applyTexts();
  showNotice();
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
  layOutSpread();
}

void TextReaderView::layOutSpread() {
  if (containerSize.width > 0)
    readerModel->pagination().setScreenGeometry(readerModel->pagination().spreadLayout().spreadGeometry(containerSize));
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
  layOutSpread();

  auto ink = colouredText(settings.pageTextColor());
  loadingLabel.set_attributes(ink);
  if (spinnerInkColor != settings.pageTextColor()) {
    spinnerInkColor = settings.pageTextColor();
    const auto& c = *spinnerInkColor;
    spinnerInk->load_from_data(fmt::format("spinner {{ color: rgba({},{},{},{:.3f}); }}", std::lround(c.red * 255),
                                           std::lround(c.green * 255), std::lround(c.blue * 255), c.alpha));
    // The pages are a Tab stop of their own: reached by the keyboard, they show a ring in the text's colour.
    applyWidgetCss(*this, fmt::format("overlay:focus-visible {{ outline: 2px solid rgba({},{},{},0.45); "
                                      "outline-offset: -4px; }}",
                                      std::lround(c.red * 255), std::lround(c.green * 255), std::lround(c.blue * 255)));
  }
  // A spinner turns on every frame while it spins, shown or not.
  spinner.set_spinning(!model.loading().document() && !model.loading().errorMessage());
  if (model.loading().document()) {
    content.set_visible_child("pages");
    showPages();
  } else if (model.loading().errorMessage()) {
    message.setMessage(*model.loading().errorMessage());
    content.set_visible_child("error");
  } else {
    content.set_visible_child("loading");
  }
  updateSaveAlert();
}

void TextReaderView::updateSaveAlert() {
  const auto& error = readerModel->progressSaving().progressSaveError();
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
  saveAlert->signal_response().connect([this](int) { readerModel->progressSaving().clearProgressSaveError(); });
  saveAlert->show();
}

bool TextReaderView::keyPressed(guint keyval, Gdk::ModifierType state) {
  const auto modifiers = Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::ALT_MASK | Gdk::ModifierType::SUPER_MASK |
                         Gdk::ModifierType::META_MASK;
  if ((state & modifiers) != Gdk::ModifierType{}) return false;
  const bool rightToLeft = readerModel->loading().readsRightToLeft();
  const bool shift = (state & Gdk::ModifierType::SHIFT_MASK) != Gdk::ModifierType{};
  auto& overlays = readerModel->overlays();
  if (overlays.panel() == TalvoReaderPanel::guide && turnsPages(keyval)) {
    // The guide leaves and the key turns, as the window's commands run over it.
    readerModel->pageTurning().leaveOperationGuide();
  }
  switch (keyval) {
  case GDK_KEY_space:
  case GDK_KEY_KP_Space:
    if (overlays.panel() || overlays.isReaderFindVisible()) return false;
    // Space stops automatic paging, as Escape does; otherwise it turns as in every reader.
    if (overlays.isAutoPaging()) {
      overlays.setAutoPaging(false);
      return true;
    }
    readerModel->pageTurning().turnPage(!shift, true);
    return true;
  case GDK_KEY_Page_Down:
  case GDK_KEY_KP_Page_Down: readerModel->pageTurning().turnPage(true, true); return true;
  case GDK_KEY_Page_Up:
  case GDK_KEY_KP_Page_Up: readerModel->pageTurning().turnPage(false, true); return true;
  case GDK_KEY_Right:
  case GDK_KEY_KP_Right: readerModel->pageTurning().turnPage(!rightToLeft, true); return true;
  case GDK_KEY_Left:
  case GDK_KEY_KP_Left: readerModel->pageTurning().turnPage(rightToLeft, true); return true;
  case GDK_KEY_Down:
  case GDK_KEY_KP_Down:
  case GDK_KEY_Up:
  case GDK_KEY_KP_Up: {
    // Over a panel or the find bar the arrows move between their controls; on the pages they turn.
    if (overlays.panel() || overlays.isReaderFindVisible()) return false;
    const bool down = keyval == GDK_KEY_Down || keyval == GDK_KEY_KP_Down;
    readerModel->pageTurning().turnPage(down, true);
    return true;
  }
  case GDK_KEY_Escape:
    if (!overlays.panel() && overlays.isReaderFindVisible()) {
      readerModel->find().closeFind();
      return true;
    }
    if (!overlays.panel() && overlays.isAutoPaging()) {
      overlays.setAutoPaging(false);
      return true;
    }
    if (!overlays.panel()) {
      // Nothing lies over the pages: Escape leaves the book, back to the page beneath.
      if (!leavesOnEscape()) return false;
      readerModel->commands().dismiss();
      return true;
    }
    if (isReadAloudSheet(*overlays.panel())) return false;
    if (readerModel->overlays().panel() == TalvoReaderPanel::guide) {
      readerModel->pageTurning().dismissOperationGuide();
    } else {
      readerModel->overlays().setPanel(std::nullopt);
    }
    return true;
  default: return false;
  }
}

bool TextReaderView::leavesOnEscape() const {
  const auto& overlays = readerModel->overlays();
  return !overlays.isShowingWindowOverview() && !overlays.isAutoPaging() &&
         !readerModel->commands().isShowingDesktopDownloads();
}

void TextReaderView::showNotice() {
  const auto& failure = readerModel->readAloud().speechFailure();
  notice.show(failure ? std::optional(AppLanguage::localized(*failure)) : std::nullopt);
}

void TextReaderView::takeKeys(bool whenUnfocused) {
  Glib::signal_idle().connect_once(sigc::track_obj(
                                       [this, whenUnfocused] {
                                         if (!get_mapped()) return;
                                         auto* window = dynamic_cast<Gtk::Window*>(get_root());
                                         if (whenUnfocused && window && window->get_focus()) return;
                                         grab_focus();
                                       },
                                       *this),
                                   Glib::PRIORITY_HIGH_IDLE);
}

void TextReaderView::showPages() {
  auto& model = *readerModel;
  const bool rightToLeft = readerModel->loading().readsRightToLeft();
  // First: their reports may move the model on before the pages are read.
  movingSurfaces->update(containerSize, rightToLeft);
  if (guide) guide->setRightToLeft(rightToLeft);
  TextReaderPageAreaState state;
  state.ready = model.pagination().paginationReady();
  state.geometry = model.pagination().screenGeometry();
  state.style = model.pagination().spreadLayout().textStyle();
  if (state.ready) {
    state.current = model.pagination().currentSpreadPages();
    state.previous = model.pageTurning().previousSpreadPages();
    state.next = model.pageTurning().nextSpreadPages();
  }
  state.turnToken = model.pagination().turnToken();
  state.turnForward = model.pageTurning().pageTurnForward();
  state.transition = model.pageTurning().pageTurnTransition();
  state.rightToLeft = rightToLeft;
  state.curlActive = model.pageTurning().curlActive();
  state.autoScrollShown = movingSurfaces->autoScrollShown();
  state.gutterTakesTaps = !model.pageTurning().curlActive() || !model.pageTurning().curlSurfaceAttached();
  state.pageColor = model.settings().pageBackgroundColor();
  pages->show(state);
}

ReaderPageHighlights TextReaderView::highlights(const ReaderPageSlice& page) const {
  const auto& model = *readerModel;
  return {model.find().findHighlightRanges(page), model.find().activeFindMatchRange(page),
          model.readAloud().speechHighlightRange(page), model.readAloud().speechHighlightColor()};
}

void TextReaderView::overlaysUpdated() {
  // The closed find bar had the keys: the pages take them back, so no key goes astray.
  showNotice();
  const bool findShown = readerModel->overlays().isReaderFindVisible();
  if (findWasShown && !findShown) takeKeys();
  findWasShown = findShown;
  const bool guideShown = readerModel->overlays().panel() == TalvoReaderPanel::guide;
  if (guideShown && !guide) {
    guide = std::make_unique<ReaderOperationGuide>([this] {
      // The guide goes from inside its own click handler.
      Glib::signal_idle().connect_once(
          sigc::track_obj([this] { readerModel->pageTurning().dismissOperationGuide(); }, *this),
          Glib::PRIORITY_HIGH_IDLE);
    });
    guide->setRightToLeft(readerModel->loading().readsRightToLeft());
    add_overlay(*guide);
  } else if (!guideShown && guide) {
    remove_overlay(*guide);
    guide.reset();
  }
  // The find bar takes room from the page's foot.
  layOutSpread();
  // Curl mode shows the curl surface only while automatic paging is off.
  if (readerModel->loading().document()) showPages();
}

} // namespace reader
