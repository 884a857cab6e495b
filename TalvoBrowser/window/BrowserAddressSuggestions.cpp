/*
 * Drops a scrolling suggestion list over the page while the user edits the address, and feeds it
 * the library's lists and the typed text. Edits arrive through typed(), changes of editing or
 * privacy through update(); both end in refreshShown(), the one place that decides whether the
 * frame is visible. Model changes and window focus moves lead there too. Bookmarks and history are
 * only marked stale when they change, and are handed to the model once there is typed text to
 * match.
 */
#include "window/BrowserAddressSuggestions.h"

#include <algorithm>

#include "app/style/EscapeInside.h"
#include "app/style/WindowOf.h"
#include "workspace/WorkspaceLibrary.h"
#include "workspace/WorkspaceSearch.h"

// The services are moved out of `inputs`, which works because `inputs` is declared, and so built,
// before `suggestions`.
BrowserAddressSuggestions::BrowserAddressSuggestions(BrowserAddressSuggestionsInputs given)
    : inputs(std::move(given)), suggestions(std::move(inputs.services)) {
  listView = std::make_unique<AddressSuggestionList>(
      suggestions,
      AddressSuggestionList::Options{
          .isWideLayout = false, .isPrivate = false, .layout = {}, .favicons = std::move(inputs.favicons)});
  listView->submit = [this](const std::string& text) {
    if (inputs.submit) inputs.submit(text);
  };
  // Taking focus with the text selected would let the next key replace what the user typed.
  listView->leaveTop = [this] { inputs.field.grab_focus_without_selecting(); };
  frame.set_name("desktop.addressSuggestions");
  frame.add_css_class("talvo-address-input-dropdown");
  frame.set_child(*listView);
  frame.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  // A short list is only as tall as its rows; past maximumHeight it scrolls.
  frame.set_propagate_natural_height(true);
  frame.set_max_content_height(maximumHeight);
  frame.set_overflow(Gtk::Overflow::HIDDEN);
  // The place comes from the capsule's bounds below; fill it as given.
  frame.set_halign(Gtk::Align::FILL);
  frame.set_valign(Gtk::Align::FILL);
  frame.set_visible(false);
  inputs.overlay.add_overlay(frame);

  // Under the capsule, as wide as it (with a floor), whatever the window's size.
  connections.add(inputs.overlay.signal_get_child_position().connect(
      [this](Gtk::Widget* child, Gdk::Rectangle& area) {
        // False leaves the overlay's other children to their usual placement.
        if (child != &frame) return false;
        graphene_rect_t bounds;
        if (!gtk_widget_compute_bounds(inputs.anchor.gobj(), GTK_WIDGET(inputs.overlay.gobj()), &bounds)) return false;
        int minimum = 0, natural = 0, ignored = 0;
        const int width = std::max(minimumWidth, static_cast<int>(bounds.size.width));
        frame.measure(Gtk::Orientation::VERTICAL, width, minimum, natural, ignored, ignored);
        // Keeps the right edge inside: a capsule at x 700 in a 1000 wide overlay gives a 420 wide
        // list x 580. In a 400 wide overlay x is 0 and the width is cut to 400.
        const int x = std::clamp(static_cast<int>(bounds.origin.x), 0, std::max(0, inputs.overlay.get_width() - width));
        area = Gdk::Rectangle(x, 0, std::min(width, inputs.overlay.get_width()),
                              std::min(natural, inputs.overlay.get_height()));
        return true;
      },
      false));

  // Down moves from the field into the list; Escape in the list cancels like in the field.
  auto fieldKeys = Gtk::EventControllerKey::create();
  // The field owns this controller and `connections` does not hold the handler, so track_obj is
  // what disconnects it when this object goes.
  fieldKeys->signal_key_pressed().connect(sigc::track_obj(
                                              [this](guint key, guint, Gdk::ModifierType) {
                                                return key == GDK_KEY_Down && isShown() && listView->focusFirstRow();
                                              },
                                              *this),
                                          false);
  inputs.field.add_controller(fieldKeys);
  closeOnEscapeInside(frame, [this] {
    if (inputs.cancel) inputs.cancel();
  });

  connections.add(inputs.library.bookmarksChanged.connect([this] {
    bookmarksStale = true;
    if (hasTyped) loadListsIfNeeded();
  }));
  connections.add(inputs.library.historyChanged.connect([this] {
    historyStale = true;
    if (hasTyped) loadListsIfNeeded();
  }));
  connections.add(inputs.search.selectedEngineChanged.connect(
      [this] { suggestions.setSearchEngine(inputs.search.selectedEngine()); }));
  connections.add(suggestions.changed.connect([this] { refreshShown(); }));
  // The window is known only once the field is mapped; the isConnected check keeps a second map
  // from adding another watch.
  connections.add(inputs.field.signal_map().connect([this] {
    if (auto* window = windowOf(inputs.field); window && !focusWatch.isConnected())
      focusWatch = window->property_focus_widget().signal_changed().connect([this] { refreshShown(); });
  }));
  suggestions.setSearchEngine(inputs.search.selectedEngine());
}

BrowserAddressSuggestions::~BrowserAddressSuggestions() {
  // Handlers go first, so nothing the last two steps set off can call refreshShown() during
  // teardown. The frame is a member, so it must leave the overlay before it is destroyed.
  focusWatch.reset();
  connections.reset();
  suggestions.setActive(false);
  inputs.overlay.remove_overlay(frame);
}

void BrowserAddressSuggestions::loadListsIfNeeded() {
  // Folded once per change of a list, and only once someone types.
  if (bookmarksStale) suggestions.setBookmarks(inputs.library.bookmarks());
  if (historyStale) suggestions.setHistory(inputs.library.history());
  bookmarksStale = historyStale = false;
}

void BrowserAddressSuggestions::update(bool editing, bool isPrivate) {
  listView->setPrivate(isPrivate);
  // Repeated updates with the same editing state keep the typed text; only a start or an end of
  // editing drops it.
  if (editing != isEditing) {
    isEditing = editing;
    // A new round of address entry starts from the shown address, not typed text.
    return forgetTyped();
  }
  refreshShown();
}

void BrowserAddressSuggestions::forgetTyped() {
  // Cleared before setText(), so a change signal raised from there already finds nothing to show.
  hasTyped = false;
  suggestions.setText("");
  refreshShown();
}

void BrowserAddressSuggestions::typed(const std::string& text) {
  hasTyped = true;
  loadListsIfNeeded();
  suggestions.setText(text);
  refreshShown();
}

bool BrowserAddressSuggestions::focusIsInside() const {
  auto* root = inputs.field.get_root();
  if (!root) return false;
  GtkWidget* focus = gtk_root_get_focus(root->gobj());
  if (!focus) return false;
  auto* field = const_cast<GtkWidget*>(inputs.field.Gtk::Widget::gobj());
  auto* list = const_cast<GtkWidget*>(frame.Gtk::Widget::gobj());
  // A GTK entry gives the focus to its inner text widget, hence the ancestor test besides
  // equality.
  return focus == field || gtk_widget_is_ancestor(focus, field) || gtk_widget_is_ancestor(focus, list);
}

void BrowserAddressSuggestions::refreshShown() {
  const bool show = isEditing && hasTyped && suggestions.hasQuery() && focusIsInside();
  suggestions.setActive(show);
  if (frame.get_visible() != show) frame.set_visible(show);
  // The rows or the capsule may have changed size while the list stayed visible, so its position
  // is worked out again.
  if (show) inputs.overlay.queue_allocate();
}
