/*
 * Binds one controller session model to the selected tab's page and keeps a transparent layer over
 * the page area for the widget that draws it. The window drives it through refresh(), which
 * compares the present state with remembered values and acts on the differences. Changes in the
 * model, a covering game's model, the language, the window's activity and the layer's size arrive
 * through callbacks instead. Both routes end in the layer's visibility and in the command state
 * last published, so the command context is told only of real changes. After release() the layer
 * is gone, and most entry points check for that first.
 */
#include "window/BrowserVirtualController.h"

#include <algorithm>

#include "app/style/WindowOf.h"
#include "language/AppLanguage.h"
#include "runtime/UserDefaults.h"
#include "virtualcontroller/views/VirtualControllerOverlay.h"

VirtualControllerOverlayFactory standardVirtualControllerOverlay() {
  return [](VirtualControllerSessionModel& model) -> std::unique_ptr<Gtk::Widget> {
    return makeVirtualControllerOverlay(model);
  };
}

// The page's layer for the controller's widget: as large as the page area,
// never a target itself, so clicks on its empty parts reach the page; the
// controller's widget decides for its own parts. Its size is the page area's.
class BrowserControllerLayer final : public Gtk::Widget {
public:
  explicit BrowserControllerLayer(std::function<void()> resized) : resized(std::move(resized)) {
    set_name("browser.virtualControllerLayer");
    set_hexpand(true);
    set_vexpand(true);
  }
  ~BrowserControllerLayer() override { setContent(nullptr); }

  // A GTK child must be unparented before it is destroyed, so the old widget leaves the layer
  // before the assignment frees it. Passing null just empties the layer.
  void setContent(std::unique_ptr<Gtk::Widget> widget) {
    if (content) content->unparent();
    content = std::move(widget);
    if (content) content->set_parent(*this);
  }
  Gtk::Widget* widget() const { return content.get(); }

protected:
  void measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override {
    // Asks for no space, so the layer never pushes the page area larger; it takes whatever size it
    // is allocated.
    minimum = natural = 0;
    minimumBaseline = naturalBaseline = -1;
  }
  void size_allocate_vfunc(int width, int height, int baseline) override {
    if (content && content->get_visible()) {
      // GTK wants a child measured before it is given a size.
      int minimum = 0, natural = 0, minimumBaseline = -1, naturalBaseline = -1;
      content->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, minimumBaseline, naturalBaseline);
      content->size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
    }
    const Size now{width, height};
    // The first allocation only records a size. Going from none to 800x600 reports nothing, a
    // repeat of 800x600 reports nothing, and 800x600 to 1024x600 calls resized once.
    const bool changed = size && *size != now;
    size = now;
    if (changed && resized) resized();
  }
  bool contains_vfunc(double, double) const override { return false; }

private:
  struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
  };
  std::function<void()> resized;
  std::unique_ptr<Gtk::Widget> content;
  std::optional<Size> size;
};

namespace {

bool hasPrivateTab(const ostrel::BrowserSession& session) {
  const auto& tabs = session.tabs();
  return std::any_of(tabs.begin(), tabs.end(),
                     [](const ostrel::BrowserTab& tab) { return tab.privacy == ostrel::TabPrivacy::privateBrowsing; });
}

} // namespace

BrowserVirtualController::BrowserVirtualController(BrowserVirtualControllerInputs in)
    : inputs(std::move(in)), profileStore(std::make_unique<ControllerProfileStore>(inputs.profileFolder)),
      model_(std::make_unique<VirtualControllerSessionModel>(
          *profileStore, inputs.selectionDefaults ? *inputs.selectionDefaults : runtime::UserDefaults::standard())),
      layer_(std::make_unique<BrowserControllerLayer>([this] { sizeChanged(); })) {
  // Added before the notices and panels, so it lies under them.
  inputs.pageOverlay.add_overlay(*layer_);
  // Keeps the layer out of the overlay's own size request.
  inputs.pageOverlay.set_measure_overlay(*layer_, false);
  applyLanguage();
  languageConnection = AppLanguage::signalChanged().connect([this] { applyLanguage(); });
  modelConnection = model_->signalChanged().connect([this] { modelChanged(); });
  // Records the starting state without acting, so only a later loss of the last private tab
  // discards private profiles.
  hadPrivateTab = hasPrivateTab(inputs.tabs.session());
}

BrowserVirtualController::~BrowserVirtualController() { release(); }

// Also run by the destructor, so it must bear being called twice: the second call finds no layer
// and returns. The connections go first, so that detaching the model at the end does not call back
// into modelChanged().
void BrowserVirtualController::release() {
  coveringConnection.reset();
  activeConnection.reset();
  languageConnection.reset();
  modelConnection.reset();
  watchedCovering = nullptr;
  watchedWindow = nullptr;
  if (!layer_) return;
  // The controller's widget goes before the model it draws.
  layer_->setContent(nullptr);
  // The overlay may already have let go of the layer, so the parent is checked before removing it.
  if (layer_->get_parent() == &inputs.pageOverlay) inputs.pageOverlay.remove_overlay(*layer_);
  layer_.reset();
  model_->attach(nullptr, std::nullopt, false, std::nullopt);
}

// Drops the widget built by the old factory. If the layer should be showing now, refreshLayer()
// builds the new one at once; otherwise it waits until the layer is next present.
void BrowserVirtualController::setOverlayFactory(VirtualControllerOverlayFactory factory) {
  inputs.makeOverlay = std::move(factory);
  if (!layer_) return;
  layer_->setContent(nullptr);
  refreshLayer();
}

// Call this only before release(), which destroys the layer.
Gtk::Widget& BrowserVirtualController::layer() { return *layer_; }

void BrowserVirtualController::applyLanguage() { model_->setLanguageTag(AppLanguage::currentTag()); }

// The page is bound first and the layer refreshed last, because the steps between can hide the
// controller or change its session, and the layer's visibility depends on the outcome.
void BrowserVirtualController::refresh() {
  if (!layer_) return;
  attachSelectedPage();
  followPrivacy();
  followPresentation(inputs.presentationHost.presentation());
  followWindow();
  watchCoveringController(inputs.coveringController ? inputs.coveringController() : nullptr);
  refreshLayer();
  // The window publishes its commands after this refresh.
  publishedCommand = commandState();
}

nembra::WebPageModel* BrowserVirtualController::madeSelectedPage() const {
  // Never the workspace's selectedPage(): that makes the page, and pages are made by the page area when it is time.
  const auto tab = inputs.tabs.selectedTab();
  return tab ? inputs.tabs.page(tab->id) : nullptr;
}

// Compares tab, bridge and privacy with what was last bound. If all three match, at most the
// address has changed and only the matching profile is applied; otherwise the model is attached
// anew. A tab whose page has not been made yet is bound with a null bridge, and the page's bridge
// is picked up by a later refresh.
void BrowserVirtualController::attachSelectedPage() {
  auto& tabs = inputs.tabs;
  const auto tab = tabs.selectedTab();
  nembra::WebPageModel* page = tab ? tabs.page(tab->id) : nullptr;
  nembra::WebControllerInputBridge* bridge = page ? page->controllerInputBridge() : nullptr;
  const std::optional<foundation::UUID> tabID = tab ? std::optional(tab->id) : std::nullopt;
  const bool isPrivate = tab && tab->privacy == ostrel::TabPrivacy::privateBrowsing;
  std::optional<foundation::URL> url = page ? page->currentURL() : std::nullopt;
  // Before the page exists or reports an address, the tab's stored one is used to match a profile.
  if (!url && tab) url = tab->url;

  // The model lets go of a bridge that goes away by itself, so a page made
  // again in the same tab differs from the model's bridge.
  if (tabID == boundTab && bridge == model_->webRoad().bridge() && isPrivate == boundPrivate) {
    // The page reported a new address.
    if (url != boundURL) {
      boundURL = url;
      model_->applyMatchingProfile(url);
    }
    return;
  }
  // Another tab: the controller hides first, then binds the new tab's page.
  if (tabID != boundTab) model_->hide();
  // A page made again in the same tab gets here without the hide above, so a controller that was
  // shown is not hidden by the rebinding.
  boundTab = tabID;
  boundPrivate = isPrivate;
  boundURL = url;
  applyLanguage();
  model_->attach(bridge, tabID ? std::optional(tabID->uuidString()) : std::nullopt, isPrivate, url);
}

void BrowserVirtualController::followPrivacy() {
  const bool now = hasPrivateTab(inputs.tabs.session());
  // The last private tab gone: its profiles, selection and opacity go too.
  if (hadPrivateTab && !now) model_->discardPrivateProfiles();
  hadPrivateTab = now;
}

// Acts only when a panel goes from closed to open. With the more menu open over five refreshes,
// inputs are released and the session begun on the first alone; without the remembered flags,
// every refresh would repeat it.
void BrowserVirtualController::followPresentation(const BrowserPresentationState& state) {
  if (state.isShowingAddressInput && !wasShowingAddressInput) model_->hide();
  if (state.isShowing(BrowserPanel::tabs) && !wasShowingTabs) model_->hide();
  if (state.isShowing(BrowserPanel::moreMenu) && !wasShowingMoreMenu) {
    model_->releaseAll(ControllerReleaseReason::rotation, "rotation");
    model_->beginSessionIfPossible();
  }
  wasShowingAddressInput = state.isShowingAddressInput;
  wasShowingTabs = state.isShowing(BrowserPanel::tabs);
  wasShowingMoreMenu = state.isShowing(BrowserPanel::moreMenu);
}

// The layer's window can be missing or change, so the activity signal is reconnected whenever a
// different window is found. The present activity is passed on at once, as the signal reports only
// later changes.
void BrowserVirtualController::followWindow() {
  auto* window = windowOf(*layer_);
  if (window == watchedWindow) return;
  activeConnection.reset();
  watchedWindow = window;
  if (!window) return;
  activeConnection = window->property_is_active().signal_changed().connect(
      [this] { model_->setAppActive(watchedWindow && watchedWindow->is_active()); });
  model_->setAppActive(window->is_active());
}

// Held controls are released before the session is begun again, so that no press carries over from
// the old layout.
void BrowserVirtualController::sizeChanged() {
  model_->releaseAll(ControllerReleaseReason::rotation, "rotation");
  model_->beginSessionIfPossible();
}

// Asks for the made page rather than making one, so testing visibility has no side effect. The
// address input, tab overview and home bookshelf hide the drawing without changing the
// configuration's own visible flag.
bool BrowserVirtualController::layerPresent() {
  const auto& state = inputs.presentationHost.presentation();
  return model_->configuration().isVisible && madeSelectedPage() != nullptr && !state.isShowingAddressInput &&
         !state.isShowing(BrowserPanel::tabs) && !state.isShowing(BrowserPanel::homeBookshelf);
}

// The widget is built the first time it is needed and afterwards only shown or hidden, so it
// survives passing absences. With no factory set, the layer stays empty.
void BrowserVirtualController::refreshLayer() {
  const bool present = layerPresent();
  if (present && !layer_->widget() && inputs.makeOverlay) layer_->setContent(inputs.makeOverlay(*model_));
  if (auto* widget = layer_->widget()) widget->set_visible(present);
}

void BrowserVirtualController::modelChanged() {
  if (!layer_) return;
  refreshLayer();
  publishIfChanged();
}

// Compares three states: no command, command with the controller hidden, and command with it
// shown. Going from none to hidden publishes, while a model change that leaves it hidden does not.
void BrowserVirtualController::publishIfChanged() {
  const auto now = commandState();
  if (now == publishedCommand) return;
  publishedCommand = now;
  inputs.commandContext.publishCommandContext();
}

void BrowserVirtualController::watchCoveringController(VirtualControllerSessionModel* controller) {
  // A game that went takes its signal with it: a new one may sit at the same address.
  if (controller == watchedCovering && (!controller || coveringConnection.isConnected())) return;
  // Reached for a different controller, or for the same address when the old connection has died.
  // The pointer is kept for comparison; only the one just passed in is used to connect.
  coveringConnection.reset();
  watchedCovering = controller;
  if (controller) coveringConnection = controller->signalChanged().connect([this] { publishIfChanged(); });
}

std::optional<bool> BrowserVirtualController::commandState() {
  const auto current = command();
  return current ? std::optional(current->isShown) : std::nullopt;
}

// A covering game's controller takes precedence and needs no web page. Without one, the selected
// page must have been made and web content must be active.
std::optional<DesktopControllerCommand> BrowserVirtualController::command() {
  if (!layer_) return std::nullopt;
  auto* covering = inputs.coveringController ? inputs.coveringController() : nullptr;
  if (!covering && !(madeSelectedPage() && inputs.commandContext.isWebContentActive())) return std::nullopt;
  const auto& shownModel = covering ? *covering : *model_;
  // The action captures this object, not the model chosen here, so toggleShown() picks its target
  // again when the command runs.
  return DesktopControllerCommand{shownModel.configuration().isVisible, [this] { toggleShown(); }};
}

void BrowserVirtualController::toggleShown() {
  // A command handed out earlier may run after its conditions have passed; it then does nothing.
  if (!command()) return;
  auto* covering = inputs.coveringController ? inputs.coveringController() : nullptr;
  auto& target = covering ? *covering : *model_;
  if (target.configuration().isVisible)
    target.hide();
  else
    target.show();
  // Needed as well as the signals: a covering controller's change does not refresh this layer, and
  // publishIfChanged() stays quiet if a signal has already published the new state.
  refreshLayer();
  publishIfChanged();
}
