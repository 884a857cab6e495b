#include "reader/surfaces/ReaderNativePageCurl.h"

#include <algorithm>
#include <cmath>

#include "reader/bookshelf/background/ReaderReadingBackground.h"
#include "reader/surfaces/ReaderCurlBackdropCache.h"
#include "runtime/GLibOwnership.h"

namespace reader {

namespace {

Gdk::RGBA rgba(const ReaderColor& color, double alpha = 1) {
  Gdk::RGBA value;
  value.set_rgba(static_cast<float>(color.red), static_cast<float>(color.green), static_cast<float>(color.blue),
                 static_cast<float>(color.alpha * alpha));
  return value;
}

// Device pixels per point.
int pixelScale(const Gtk::Widget& widget) { return std::max(widget.get_scale_factor(), 1); }

graphene_rect_t grect(double x, double y, double w, double h) {
  return GRAPHENE_RECT_INIT(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
}

// The colour with the picture over it, scaled to fill (aspect kept, centred), at pixel size.
Glib::RefPtr<Gdk::Texture> renderBackdrop(const ReaderColor& color, const Glib::RefPtr<Gdk::Texture>& picture,
                                          int pixelWidth, int pixelHeight) {
  auto surface = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, pixelWidth, pixelHeight);
  auto cr = Cairo::Context::create(surface);
  cr->set_source_rgb(color.red, color.green, color.blue);
  cr->paint();
  const int w = picture->get_width();
  const int h = picture->get_height();
  if (w > 0 && h > 0) {
    auto image = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, w, h);
    image->flush();
    gdk_texture_download(picture->gobj(), image->get_data(), static_cast<gsize>(image->get_stride()));
    image->mark_dirty();
    const double scale = std::max(static_cast<double>(pixelWidth) / w, static_cast<double>(pixelHeight) / h);
    cr->translate((pixelWidth - w * scale) / 2, (pixelHeight - h * scale) / 2);
    cr->scale(scale, scale);
    cr->set_source(image, 0, 0);
    cr->paint();
  }
  surface->flush();
  auto bytes = Glib::Bytes::create(surface->get_data(), static_cast<gsize>(surface->get_stride()) * pixelHeight);
  return Glib::wrap(gdk_memory_texture_new(pixelWidth, pixelHeight, GDK_MEMORY_DEFAULT, bytes->gobj(),
                                           static_cast<gsize>(surface->get_stride())));
}

void appendHorizontalGradient(const Glib::RefPtr<Gtk::Snapshot>& snapshot, double from, double to, double height,
                              const ReaderColor& start, const ReaderColor& end) {
  const Gdk::RGBA a = rgba(start);
  const Gdk::RGBA b = rgba(end);
  const GskColorStop stops[2] = {{0.f, *a.gobj()}, {1.f, *b.gobj()}};
  const auto bounds = grect(std::min(from, to), 0, std::fabs(to - from), height);
  const graphene_point_t startPoint{static_cast<float>(from), 0};
  const graphene_point_t endPoint{static_cast<float>(to), 0};
  gtk_snapshot_append_linear_gradient(snapshot->gobj(), &bounds, &startPoint, &endPoint, stops, 2);
}

// Darkest shade of the curve's front near its rim, and of the shadow on the revealed page.
constexpr double curveShadeOpacity = 0.22;
constexpr double shadowOpacity = 0.28;

} // namespace

// One page: its backdrop under its content, filling the surface.
class ReaderNativePageCurl::PageView : public Gtk::Widget {
public:
  PageView(const ReaderNativeCurlPage& page, const PictureLoader& pictures)
      : background(page.background), pictures(pictures) {
    set_name("reader.nativePageCurl.page");
    set_can_target(false);
    if (page.makeContent) content = page.makeContent();
    if (content) content->set_parent(*this);
  }
  ~PageView() override {
    if (content) content->unparent();
  }

  void setBackground(const ReaderNativeCurlBackground& next) {
    if (next == background) return;
    const bool newID = next.id != background.id;
    background = next;
    if (newID) appliedKey.reset();
    queue_draw();
  }
  const ReaderNativeCurlBackground& pageBackground() const { return background; }
  const std::optional<std::string>& backdropKey() const { return appliedKey; }

protected:
  void measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override {
    minimum = natural = 0;
    minimumBaseline = naturalBaseline = -1;
  }
  void size_allocate_vfunc(int width, int height, int baseline) override {
    if (content) content->size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
  }
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override {
    const int width = get_width();
    const int height = get_height();
    if (width > 0 && height > 0) {
      if (auto backdrop = this->backdrop(width, height)) {
        const auto box_ = grect(0, 0, width, height);
        gtk_snapshot_append_texture(snapshot->gobj(), (backdrop)->gobj(), &box_);
      } else {
        const auto color_ = rgba(background.color);
        const auto box_ = grect(0, 0, width, height);
        gtk_snapshot_append_color(snapshot->gobj(), color_.gobj(), &box_);
      }
    }
    if (content) snapshot_child(*content, snapshot);
  }

private:
  Glib::RefPtr<Gdk::Texture> backdrop(int width, int height) {
    if (!background.imageName) {
      appliedKey = background.id;
      return {};
    }
    const int scale = pixelScale(*this);
    const auto key = ReaderCurlBackdropCache::key(background.id, width * scale, height * scale);
    auto& cache = ReaderCurlBackdropCache::shared();
    if (auto cached = cache.find(key)) {
      appliedKey = key;
      return cached;
    }
    // A missing picture is tried once per key; the page keeps its plain colour.
    if (appliedKey == key) return {};
    appliedKey = key;
    auto picture =
        pictures ? pictures(*background.imageName) : ReaderReadingBackground::bundledPicture(*background.imageName);
    if (!picture) return {};
    auto rendered = renderBackdrop(background.color, picture, width * scale, height * scale);
    cache.insert(key, rendered);
    return rendered;
  }

  ReaderNativeCurlBackground background;
  const PictureLoader& pictures;
  std::unique_ptr<Gtk::Widget> content;
  std::optional<std::string> appliedKey;
};

ReaderNativePageCurl::ReaderNativePageCurl(std::shared_ptr<ReaderFrameSource> source) : frames(std::move(source)) {
  set_name("reader.nativePageCurl");
  set_overflow(Gtk::Overflow::HIDDEN);
  set_hexpand(true);
  set_vexpand(true);
  click = Gtk::GestureClick::create();
  click->set_button(GDK_BUTTON_PRIMARY);
  click->signal_released().connect([this](int, double x, double y) { handleTap({x, y}); });
  add_controller(click);
  drag = Gtk::GestureDrag::create();
  drag->signal_drag_end().connect([this](double dx, double dy) {
    // A drag never moves the page; the screen may take it as a swipe.
    if (auto ended = values.dragEnded; ended && values.gesturesEnabled) ended(dx, dy);
  });
  add_controller(drag);
}

ReaderNativePageCurl::~ReaderNativePageCurl() {
  ticks.reset();
  for (auto& [id, view] : views) view->unparent();
}

void ReaderNativePageCurl::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimumBaseline,
                                         int& naturalBaseline) const {
  minimum = natural = 0;
  minimumBaseline = naturalBaseline = -1;
}

void ReaderNativePageCurl::size_allocate_vfunc(int width, int height, int baseline) {
  // Every kept page is laid out at the page size, ready before a turn needs it.
  for (auto& [id, view] : views) view->size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
  schedulePreparation();
}

std::vector<std::string> ReaderNativePageCurl::keptPageIDs() const {
  std::vector<std::string> ids;
  for (const auto& [id, view] : views) ids.push_back(id);
  return ids;
}

std::string ReaderNativePageCurl::backdropKeyOf(const std::string& pageID) const {
  auto it = views.find(pageID);
  return it == views.end() ? std::string() : it->second->backdropKey().value_or("");
}

double ReaderNativePageCurl::turnProgress() const { return turn ? turn->progress : 0; }

// --- Updates ---------------------------------------------------------------------

void ReaderNativePageCurl::update(ReaderNativePageCurlValues next) {
  values = std::move(next);
  syncDisplayedPage();
  preparePages();
  handleCommand();
  processQueuedTurns();
  queue_draw();
}

ReaderNativePageCurl::PageView* ReaderNativePageCurl::viewFor(const ReaderNativeCurlPage& page) {
  auto it = views.find(page.id);
  if (it != views.end()) {
    it->second->setBackground(page.background);
    return it->second.get();
  }
  auto view = std::make_unique<PageView>(page, pictures);
  view->set_parent(*this);
  auto* raw = view.get();
  views.emplace(page.id, std::move(view));
  queue_allocate();
  // A page not laid out yet draws nothing: the preparation waits for it to settle.
  pausePreparation();
  return raw;
}

void ReaderNativePageCurl::preparePages() {
  std::vector<std::string> keep;
  for (const auto* page : {values.previousPage ? &*values.previousPage : nullptr, &values.currentPage,
                           values.nextPage ? &*values.nextPage : nullptr}) {
    if (!page) continue;
    viewFor(*page);
    keep.push_back(page->id);
  }
  // A running curl keeps its pages until it ends.
  if (turn)
    for (const auto& id : {turn->sheetID, turn->underID, turn->backID}) keep.push_back(id);
  for (auto it = views.begin(); it != views.end();) {
    if (std::ranges::find(keep, it->first) == keep.end()) {
      it->second->unparent();
      rendered.erase(it->first);
      if (unread && unread->pageID == it->first) unread.reset();
      it = views.erase(it);
    } else {
      ++it;
    }
  }
  targetShownPage();
  schedulePreparation();
}

void ReaderNativePageCurl::syncDisplayedPage() {
  if (turn) return;
  // A new current page without a turn (a jump) replaces the shown one at once.
  shownID = values.currentPage.id;
}

void ReaderNativePageCurl::targetShownPage() {
  // Kept pages lie unseen under the shown one, and a curl draws pictures of pages.
  for (auto& [id, view] : views) {
    const bool shown = !turn && id == shownID;
    view->set_can_target(shown);
    view->set_can_focus(shown);
  }
}

void ReaderNativePageCurl::handleCommand() {
  if (!values.command || values.command->id == handledCommandID || turn) return;
  handledCommandID = values.command->id;
  startTurn(values.command->forward);
}

void ReaderNativePageCurl::processQueuedTurns() {
  while (!turn && !queuedTurns.empty()) {
    const bool forward = queuedTurns.front();
    queuedTurns.erase(queuedTurns.begin());
    // A queued turn towards a missing page is dropped.
    if (!(forward ? values.nextPage : values.previousPage)) continue;
    startTurn(forward);
    return;
  }
}

// --- Taps and turns ------------------------------------------------------------------

void ReaderNativePageCurl::handleTap(ReaderPoint location) {
  if (!values.gesturesEnabled || !values.tapAction) return;
  switch (values.tapAction(location, {static_cast<double>(get_width()), static_cast<double>(get_height())})) {
  case ReaderNativeCurlTapAction::previous: return requestTurn(false);
  case ReaderNativeCurlTapAction::next: return requestTurn(true);
  case ReaderNativeCurlTapAction::showControls:
    if (auto controls = values.controlsRequested; !turn && controls) controls();
    return;
  case ReaderNativeCurlTapAction::none: return;
  }
}

void ReaderNativePageCurl::requestTurn(bool forward) {
  if (turn) {
    queuedTurns.push_back(forward);
    return;
  }
  startTurn(forward);
}

void ReaderNativePageCurl::startTurn(bool forward) {
  if (turn) return;
  const auto& target = forward ? values.nextPage : values.previousPage;
  if (!target) return;
  viewFor(*target);
  Turn next;
  next.forward = forward;
  next.targetID = target->id;
  next.backID = values.currentPage.id;
  next.backColor = values.currentPage.background.color;
  // Forward: the current sheet curls away from the next page. Backward: the
  // previous sheet uncurls over the current page (the same frames, reversed).
  next.sheetID = forward ? values.currentPage.id : target->id;
  next.underID = forward ? target->id : values.currentPage.id;
  next.progress = forward ? 0 : 1;
  turn = std::move(next);
  pausePreparation();
  targetShownPage();
  ticks = frames->start(*this, [this](double time) { onFrame(time); });
  queue_allocate();
  queue_draw();
}

void ReaderNativePageCurl::onFrame(double time) {
  if (!turn) return;
  if (!turn->startTime) turn->startTime = time;
  const double linear = std::clamp((time - *turn->startTime) / turnDuration(), 0.0, 1.0);
  const double eased = curlEasing(linear);
  turn->progress = turn->forward ? eased : 1 - eased;
  queue_draw();
  if (linear >= 1) finishTurn();
}

void ReaderNativePageCurl::finishTurn() {
  const bool forward = turn->forward;
  shownID = turn->targetID;
  turn.reset();
  ticks.reset();
  targetShownPage();
  schedulePreparation();
  queue_draw();
  // A command that came during the curl runs once after it, even when the
  // screen clears its command as it applies this turn.
  std::optional<ReaderNativeCurlCommand> waiting;
  if (values.command && values.command->id != handledCommandID) waiting = values.command;
  // A copy: the screen hands new values (and callbacks) while it applies the turn.
  if (auto completed = values.turnCompleted) completed(forward);
  if (waiting && !turn && waiting->id != handledCommandID) {
    handledCommandID = waiting->id;
    startTurn(waiting->forward);
  }
  handleCommand();
  processQueuedTurns();
}

void ReaderNativePageCurl::interruptTurn() {
  if (!turn) return;
  turn.reset();
  ticks.reset();
  schedulePreparation();
  syncDisplayedPage();
  preparePages();
  processQueuedTurns();
  queue_draw();
}

void ReaderNativePageCurl::pageRedrawn(const std::string& pageID) {
  // A running curl keeps the pictures it took; the next turn gets new ones.
  rendered.erase(pageID);
  if (unread && unread->pageID == pageID) unread.reset();
  // What changed is laid out again first: the preparation waits for the page to settle anew.
  pausePreparation();
  schedulePreparation();
}

void ReaderNativePageCurl::on_unmap() {
  interruptTurn();
  pausePreparation();
  rendered.clear();
  unread.reset();
  Gtk::Widget::on_unmap();
}

// --- Drawing ----------------------------------------------------------------------

runtime::GObjectRef<GdkTexture> ReaderNativePageCurl::renderPage(const std::string& id) {
  auto it = views.find(id);
  auto* native = get_native();
  if (it == views.end() || !native) return {};
  GskRenderer* renderer = gtk_native_get_renderer(native->gobj());
  const int width = get_width();
  const int height = get_height();
  if (!renderer || width <= 0 || height <= 0) return {};
  GtkSnapshot* snapshot = gtk_snapshot_new();
  gtk_widget_snapshot_child(gobj(), it->second->gobj(), snapshot);
  GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
  if (!node) return {};
  const auto scale = static_cast<float>(pixelScale(*this));
  if (scale != 1) {
    // Rendered at the display's pixel size, drawn back at the page's size.
    GskTransform* transform = gsk_transform_scale(nullptr, scale, scale);
    GskRenderNode* scaled = gsk_transform_node_new(node, transform);
    gsk_transform_unref(transform);
    gsk_render_node_unref(node);
    node = scaled;
  }
  graphene_rect_t viewport = GRAPHENE_RECT_INIT(0, 0, width * scale, height * scale);
  auto texture = runtime::GObjectRef<GdkTexture>::adopt(gsk_renderer_render_texture(renderer, node, &viewport));
  gsk_render_node_unref(node);
  return texture;
}

namespace {
// How long the shown pages stay untouched before the next turn's pages are prepared.
constexpr std::chrono::milliseconds settleDelay{250};
// Textures handed to the renderer in one idle pass: a few milliseconds of uploads.
constexpr std::size_t texturesPerStep = 64;
} // namespace

bool ReaderNativePageCurl::isPictureCurrent(const std::string& pageID) const {
  const auto view = views.find(pageID);
  const auto kept = rendered.find(pageID);
  return view != views.end() && kept != rendered.end() && kept->second.width == get_width() &&
         kept->second.height == get_height() && kept->second.scale == pixelScale(*this) &&
         kept->second.background == view->second->pageBackground();
}

bool ReaderNativePageCurl::isPictureReady(const std::string& pageID) const {
  if (!isPictureCurrent(pageID)) return false;
  const auto& kept = rendered.at(pageID);
  return kept.handedOver >= kept.picture->textureCount();
}

std::shared_ptr<ReaderNativePageCurl::Picture> ReaderNativePageCurl::picture(const std::string& id) {
  if (isPictureCurrent(id)) return rendered.at(id).picture;
  const auto view = views.find(id);
  if (view == views.end()) return {};
  // A render the preparation made of this page serves while its size and background hold.
  runtime::GObjectRef<GdkTexture> texture;
  if (unread && unread->pageID == id) {
    const int scale = pixelScale(*this);
    if (unread->background == view->second->pageBackground() &&
        gdk_texture_get_width(unread->texture.get()) == get_width() * scale &&
        gdk_texture_get_height(unread->texture.get()) == get_height() * scale)
      texture = std::move(unread->texture);
    unread.reset();
  }
  if (!texture) texture = renderPage(id);
  if (!texture) return {};
  auto made = std::make_shared<Picture>(texture.get(), stripWidth, pixelScale(*this));
  rendered[id] = {made, get_width(), get_height(), pixelScale(*this), view->second->pageBackground()};
  return made;
}

void ReaderNativePageCurl::schedulePreparation() {
  if (turn || preparationWait.isActive() || preparing.isConnected() || !get_mapped()) return;
  // Once the page has settled and never during a curl; then one short step
  // per idle pass, so drawing and input always come between two steps.
  preparationWait = runtime::runAfter(settleDelay, [this] {
    preparing = Glib::signal_idle().connect([this] { return !turn && prepareNextStep(); }, Glib::PRIORITY_LOW);
  });
}

void ReaderNativePageCurl::pausePreparation() {
  preparationWait.cancel();
  preparing.reset();
}

bool ReaderNativePageCurl::prepareNextStep() {
  // Not laid out yet: the next allocation schedules again.
  if (get_width() <= 0 || get_height() <= 0) return false;
  auto* native = get_native();
  GskRenderer* renderer = native ? gtk_native_get_renderer(native->gobj()) : nullptr;
  // The next page first: the likeliest turn.
  for (const auto* page : {values.nextPage ? &*values.nextPage : nullptr, &values.currentPage,
                           values.previousPage ? &*values.previousPage : nullptr}) {
    if (!page || !views.contains(page->id)) continue;
    if (!isPictureCurrent(page->id)) {
      // Rendering and reading back are a step each.
      if (unread && unread->pageID == page->id) return picture(page->id) != nullptr;
      auto texture = renderPage(page->id);
      if (!texture) return false;
      unread = Unread{page->id, views.at(page->id)->pageBackground(), std::move(texture)};
      return true;
    }
    auto& kept = rendered.at(page->id);
    if (kept.handedOver < kept.picture->textureCount()) {
      kept.handedOver = kept.picture->handToRenderer(renderer, kept.handedOver, texturesPerStep);
      return true;
    }
  }
  return false;
}

void ReaderNativePageCurl::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  if (turn) {
    // Kept from before the turn, or rendered now; every frame after draws these.
    if (!turn->sheet) turn->sheet = picture(turn->sheetID);
    if (!turn->under) turn->under = picture(turn->underID);
    if (!turn->back) turn->back = turn->backID == turn->sheetID ? turn->sheet : picture(turn->backID);
    if (turn->sheet && turn->under) return drawTurn(snapshot);
  }
  auto it = views.find(shownID);
  if (it != views.end()) snapshot_child(*it->second, snapshot);
}

namespace {

// A quarter point each side, so neighbouring strips leave no hairline.
constexpr double stripBleed = 0.25;

// The back strips past the cylinder's top lie flat and mirror the page about
// one line, next to each other: they are drawn together as one stretch.
struct FlatBack {
  double sourceStart = 0;
  double sourceEnd = 0;
  double mirror = 0; // a column u lands at mirror − u

  static bool holds(const ReaderCurlStrip& strip) { return std::fabs(strip.scale + 1) < 1e-9; }
};

} // namespace

void ReaderNativePageCurl::drawTurn(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  GtkSnapshot* s = snapshot->gobj();
  const double width = get_width();
  const double height = get_height();
  const auto frame = curlFrame(width, turn->progress, curlRadius(width), stripWidth);

  // The page underneath where the sheet leaves it free, with the sheet's shadow.
  turn->under->drawRange(s, 0, std::min(frame.sheetLeftEdge, width));
  turn->under->drawRange(s, std::max(frame.sheetRightEdge, 0.0), width);
  const double shadowStart = std::max(frame.sheetRightEdge, 0.0);
  const double shadowEnd = std::min(shadowStart + shadowWidth, width);
  if (!frame.strips.empty() && shadowEnd > shadowStart)
    appendHorizontalGradient(snapshot, shadowStart, shadowEnd, height, {0, 0, 0, shadowOpacity}, {0, 0, 0, 0});

  // The sheet's flat part stays where it is.
  turn->sheet->drawRange(s, 0, frame.flatWidth);

  // The curve: each strip one affine transform of one column of a page.
  auto drawStrip = [&](const ReaderCurlStrip& strip, Picture& picture) {
    const double left = std::min(strip.destinationStart, strip.destinationEnd());
    const double right = std::max(strip.destinationStart, strip.destinationEnd());
    const auto clip = grect(left - stripBleed, 0, right - left + 2 * stripBleed, height);
    gtk_snapshot_push_clip(s, &clip);
    gtk_snapshot_save(s);
    const graphene_point_t to = GRAPHENE_POINT_INIT(static_cast<float>(strip.destinationStart), 0);
    gtk_snapshot_translate(s, &to);
    gtk_snapshot_scale(s, static_cast<float>(strip.scale), 1);
    const graphene_point_t from = GRAPHENE_POINT_INIT(static_cast<float>(-strip.sourceStart), 0);
    gtk_snapshot_translate(s, &from);
    const long k = std::clamp(strip.column(stripWidth), 0L, picture.columnCount() - 1);
    const auto box = picture.columnBounds(k);
    gtk_snapshot_append_texture(s, picture.column(k), &box);
    gtk_snapshot_restore(s);
    gtk_snapshot_pop(s);
  };
  auto drawMirrored = [&](const FlatBack& run, Picture& picture) {
    gtk_snapshot_save(s);
    const graphene_point_t line = GRAPHENE_POINT_INIT(static_cast<float>(run.mirror), 0);
    gtk_snapshot_translate(s, &line);
    gtk_snapshot_scale(s, -1, 1);
    picture.drawRange(s, run.sourceStart, run.sourceEnd, stripBleed);
    gtk_snapshot_restore(s);
  };
  double backLeft = width;
  double backRight = 0;
  for (const auto& strip : frame.strips) {
    if (strip.isBack()) {
      backLeft = std::min({backLeft, strip.destinationStart, strip.destinationEnd()});
      backRight = std::max({backRight, strip.destinationStart, strip.destinationEnd()});
      continue;
    }
    drawStrip(strip, *turn->sheet);
  }
  // The front's light falls off towards the rim.
  if (frame.sheetRightEdge > std::max(frame.axis, 0.0))
    appendHorizontalGradient(snapshot, frame.axis, frame.axis + frame.radius, height, {0, 0, 0, 0},
                             {0, 0, 0, curveShadeOpacity});
  // The back: the page colour, and over it the page left behind, mirrored and
  // faint, under one opacity for the whole back.
  if (backRight > backLeft) {
    const auto paper = rgba(turn->backColor);
    const auto box = grect(backLeft, 0, backRight - backLeft, height);
    gtk_snapshot_append_color(s, paper.gobj(), &box);
    auto& back = turn->back ? *turn->back : *turn->sheet;
    gtk_snapshot_push_opacity(s, backOpacity);
    std::optional<FlatBack> flat;
    for (const auto& strip : frame.strips) {
      if (!strip.isBack()) continue;
      if (!FlatBack::holds(strip)) {
        drawStrip(strip, back);
      } else if (flat) {
        flat->sourceEnd = strip.sourceEnd;
      } else {
        flat = FlatBack{strip.sourceStart, strip.sourceEnd, strip.destinationStart + strip.sourceStart};
      }
    }
    if (flat) drawMirrored(*flat, back);
    gtk_snapshot_pop(s);
  }
}

} // namespace reader
