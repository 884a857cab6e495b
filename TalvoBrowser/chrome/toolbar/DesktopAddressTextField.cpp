#include "chrome/toolbar/DesktopAddressTextField.h"

#include <sigc++/adaptors/track_obj.h>

#include "app/style/EscapeInside.h"
#include "language/AppLanguage.h"

DesktopAddressTextField::DesktopAddressTextField() {
  set_name("desktop.addressInput");
  set_hexpand(true);
  set_size_request(60, -1);
  set_has_frame(false);
  set_input_purpose(Gtk::InputPurpose::URL);
  set_input_hints(Gtk::InputHints::NO_SPELLCHECK | Gtk::InputHints::LOWERCASE);
  applyTexts();

  signal_changed().connect(sigc::track_obj(
      [this] {
        if (!updating && textChanged) textChanged(get_text());
      },
      *this));
  signal_activate().connect(sigc::track_obj(
      [this] {
        if (submit) submit();
      },
      *this));
  closeOnEscapeInside(
      *this,
      [this] {
        if (cancel) cancel();
      },
      Gtk::PropagationPhase::CAPTURE);
  signal_map().connect([this] { focusIfNeeded(); });
  signal_unmap().connect([this] { activeWatch.reset(); });
  // Focus that arrives by other means (a click, the window's own focus) ends a pending request.
  auto focus = Gtk::EventControllerFocus::create();
  focus->signal_enter().connect(sigc::track_obj(
      [this] {
        needsFocus = false;
        activeWatch.reset();
      },
      *this));
  add_controller(focus);
}

void DesktopAddressTextField::applyTexts() {
  set_placeholder_text(AppLanguage::localized("toolbar.searchHint"));
  const auto label = AppLanguage::localized("toolbar.address");
  gtk_accessible_update_property(GTK_ACCESSIBLE(Gtk::Widget::gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, label.c_str(), -1);
}

DesktopAddressTextField::~DesktopAddressTextField() = default;

void DesktopAddressTextField::setBoundText(const std::string& text) {
  if (std::string(get_text()) == text) return;
  updating = true;
  set_text(text);
  updating = false;
}

void DesktopAddressTextField::pasteText(const std::string& text) {
  set_text(text);
  set_position(-1);
}

void DesktopAddressTextField::setFieldEnabled(bool enabled) {
  if (!enabled && holdsFocus()) {
    if (auto* root = get_root()) gtk_root_set_focus(root->gobj(), nullptr);
  }
  set_sensitive(enabled);
}

void DesktopAddressTextField::setFocusRequest(std::int64_t request) {
  if (lastFocusRequest == request) return;
  lastFocusRequest = request;
  if (!is_sensitive()) return;
  // At once where the field is shown: the keys typed right after Ctrl+T or
  // Ctrl+L are already queued behind the one that asked, and GTK hands each to
  // whatever holds the focus when its turn comes. A field not yet shown takes
  // the caret when it is mapped, a field of another window when that window
  // comes to the front.
  needsFocus = true;
  focusIfNeeded();
}

void DesktopAddressTextField::focusIfNeeded() {
  if (!needsFocus || !get_mapped() || !is_sensitive()) return;
  // Only the field of the active window takes the caret; a request for
  // another window's field waits until that window comes to the front.
  auto* window = dynamic_cast<Gtk::Window*>(get_root());
  if (!window) return;
  if (!window->is_active()) {
    if (!activeWatch.isConnected())
      activeWatch = window->property_is_active().signal_changed().connect([this] { focusIfNeeded(); });
    return;
  }
  activeWatch.reset();
  needsFocus = false;
  grab_focus();
  select_region(0, -1);
}

bool DesktopAddressTextField::holdsFocus() const {
  auto* self = const_cast<GtkWidget*>(Gtk::Widget::gobj());
  auto* root = gtk_widget_get_root(self);
  GtkWidget* focus = root ? gtk_root_get_focus(root) : nullptr;
  return focus && (focus == self || gtk_widget_is_ancestor(focus, self));
}
