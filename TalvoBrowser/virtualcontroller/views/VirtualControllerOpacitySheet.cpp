/*
 * Builds the modal opacity window and the presenter that opens and closes it. User actions on the
 * slider, the buttons, Escape or the close button go to the model's opacityEditing(), and the
 * model's change signal comes back to update(), which fills the widgets again, and to follow(),
 * which compares the wanted state with the sheet it holds. The window never closes itself: the
 * presenter lets go of it once the model stops asking for it.
 */
#include "virtualcontroller/views/VirtualControllerOpacitySheet.h"

#include <algorithm>
#include <cmath>

#include "app/style/Accessibility.h"
#include "language/ByteCountText.h"
#include "language/LocalizationKey.h"
#include "runtime/MainLoop.h"
#include "virtualcontroller/VirtualControllerLocalization.h"
#include "virtualcontroller/settings/VirtualControllerProfileErrorSection.h"
#include "virtualcontroller/views/VirtualControllerOverlayGeometry.h"
#include "virtualcontroller/views/VirtualControllerTexts.h"

namespace {

constexpr int sheetWidth = 420;
constexpr int bodySpacing = 10;
constexpr int bodyMargin = 18;
// 0.29 × 100 is 28.999…: a step's rounding error must not show one percent less.
constexpr double percentTolerance = 1e-9;

} // namespace

// Builds and connects the widgets once; their texts and values come from update(), which the last
// line calls so that the window is filled before it is first shown.
VirtualControllerOpacitySheet::VirtualControllerOpacitySheet(VirtualControllerSessionModel& model) : model(model) {
  set_name("virtualController.opacitySheet");
  set_modal(true);
  set_resizable(false);
  set_default_size(sheetWidth, -1);
  set_hide_on_close(false);

  cancel_.set_name("virtualController.opacityCancel");
  done_.set_name("virtualController.opacityDone");
  done_.add_css_class("suggested-action");
  cancel_.signal_clicked().connect([this] { this->model.opacityEditing().cancelSheet(); });
  done_.signal_clicked().connect([this] { this->model.opacityEditing().finishSheet(); });
  header.set_title_widget(title);
  // Cancel and Done are the ways out; a close button that came and went with each unsaved
  // change would shift them under the hand while it drags.
  header.set_show_title_buttons(false);
  header.pack_start(cancel_);
  header.pack_end(done_);
  set_titlebar(header);

  slider_.set_name("virtualController.opacity");
  slider_.set_range(overlaygeometry::minimumVisualOpacity, overlaygeometry::maximumVisualOpacity);
  // Arrow keys move by 0.01 and page steps by 0.1.
  slider_.set_increments(sliderStep, sliderStep * 10);
  // Two digits keep a dragged value on whole hundredths, so each slider place matches one whole
  // percent.
  slider_.set_round_digits(2);
  slider_.set_draw_value(false);
  slider_.set_hexpand(true);
  slider_.signal_value_changed().connect([this] {
    // update() also moves the slider, which raises this same signal; without the flag a value just
    // read from the model would be written back to it as if the user had dragged.
    if (!updating) this->model.opacityEditing().setOpacity(slider_.get_value());
  });
  percent_.set_name("virtualController.opacityValue");
  percent_.set_xalign(0);
  footer.set_wrap(true);
  footer.set_xalign(0);
  footer.add_css_class("dim-label");
  footer.add_css_class("caption");
  // Must exist before the loop below appends it and before update() dereferences it.
  error_ = std::make_unique<VirtualControllerProfileErrorSection>(model);
  notice_.set_name("virtualController.opacityNotice");
  notice_.set_wrap(true);
  notice_.set_xalign(0);
  notice_.add_css_class("caption");

  body.set_spacing(bodySpacing);
  body.set_margin(bodyMargin);
  for (Gtk::Widget* part : std::initializer_list<Gtk::Widget*>{&slider_, &percent_, &footer, error_.get(), &notice_})
    body.append(*part);
  set_child(body);

  auto shortcuts = Gtk::ShortcutController::create();
  shortcuts->add_shortcut(
      Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_Escape),
                            Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
                              // Escape is Cancel: an unsaved opacity goes back to the one from before.
                              this->model.opacityEditing().cancelSheet();
                              // True marks the key as handled, so it travels no further.
                              return true;
                            })));
  add_controller(shortcuts);

  // The connection is the last member of the class and so is destroyed first, before the widgets
  // that update() touches.
  modelConnection = model.signalChanged().connect([this] { update(); });
  update();
}

// Cuts to the whole percent instead of rounding: 0.555 gives 55, while 0.29 gives 28.999… plus the
// tolerance, which is cut to 29. Infinity and NaN give 0, because converting them to int is
// undefined.
int VirtualControllerOpacitySheet::percent(double opacity) {
  if (!std::isfinite(opacity)) return 0;
  return static_cast<int>(std::trunc(opacity * 100 + percentTolerance));
}

void VirtualControllerOpacitySheet::update() {
  const auto& configuration = model.configuration();
  auto text = [&](std::string_view key) { return virtualcontrollertexts::text(key, configuration.languageTag); };
  const bool editing = model.isEditing();
  // set_value() raises the change signal before it returns, so the flag only has to be set around
  // this one call.
  updating = true;
  slider_.set_value(configuration.opacity);
  updating = false;
  title.set_text(text(l10nKey("controller.controllerOpacity")));
  set_title(text(l10nKey("controller.controllerOpacity")));
  setAccessibleLabel(slider_, text(l10nKey("controller.controllerOpacity")));
  // The percentage goes back to a fraction after the cut, so the formatter receives 0.55 for an
  // opacity of 0.555 and has nothing left to round up.
  percent_.set_text(percentText(percent(configuration.opacity) / 100.0,
                                VirtualControllerLocalization::normalizedLanguageTag(configuration.languageTag)));
  footer.set_text(text(l10nKey("controller.changesControlBackgroundsLabelsStayLegible")));
  cancel_.set_label(text(l10nKey("controller.cancel")));
  // As wide as the wider of its two words, so that it keeps its place when Done becomes Save.
  int widest = 0;
  // The button really takes on each word while it is measured; natural widths of 60 and 72 reserve
  // 72. The label that stays is set after the loop.
  for (const auto key : {l10nKey("controller.done"), l10nKey("controller.save")}) {
    done_.set_label(text(key));
    int minimum = 0, natural = 0, ignored = 0;
    done_.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
    widest = std::max(widest, natural);
  }
  done_.set_size_request(widest, -1);
  // Save appears only outside the layout editor and with expanded controls enabled; while editing,
  // the opacity belongs to the layout draft, so the button says Done.
  done_.set_label(text(editing                           ? l10nKey("controller.done")
                       : model.expandedControlsEnabled() ? l10nKey("controller.save")
                                                         : l10nKey("controller.done")));
  if (editing) {
    notice_.set_text(text(l10nKey("controller.opacityStaysInTheLayoutDraftUntilSaveLayoutCancelLayoutRestoresTh")));
  } else if (model.profileError()) {
    notice_.set_text(text(l10nKey("controller.changesRemainHereRetrySaveOrCancelFailedSavesKeepGameInputPaused")));
  }
  // With neither a draft nor an error the label keeps its earlier text, so hiding it is what
  // removes an outdated notice.
  notice_.set_visible(editing || model.profileError().has_value());
  error_->update();
  set_deletable(!model.opacityEditing().hasUnsavedChange());
}

// Returns true on both paths, which stops GTK's own closing. When nothing is unsaved the model's
// flag is cleared instead, and the presenter reacts to that.
bool VirtualControllerOpacitySheet::on_close_request() {
  // Cancel or Save decides while an opacity is unsaved.
  if (model.opacityEditing().hasUnsavedChange()) return true;
  model.opacityEditing().setShowsSheet(false);
  model.opacityEditing().sheetDismissed();
  return true;
}

VirtualControllerOpacitySheetPresenter::VirtualControllerOpacitySheetPresenter(VirtualControllerSessionModel& model,
                                                                               std::function<Gtk::Window*()> parent)
    : model(model), parent(std::move(parent)) {
  modelConnection = model.signalChanged().connect([this] { follow(); });
  // Catches a model that already asks for the sheet, for which no further signal need come.
  follow();
}

VirtualControllerOpacitySheetPresenter::~VirtualControllerOpacitySheetPresenter() {
  // Disconnect first, so that a change raised while the sheet hides can't call follow() on a
  // presenter being destroyed.
  modelConnection.reset();
  if (sheet_) sheet_->hide();
}

// Runs on every model change, so it acts only when the wanted state and the held sheet differ;
// otherwise it does nothing.
void VirtualControllerOpacitySheetPresenter::follow() {
  const bool shows = model.opacityEditing().showsSheet();
  if (shows && !sheet_) {
    sheet_ = std::make_unique<VirtualControllerOpacitySheet>(model);
    // With no parent function, or a null window from it, the sheet is shown without a window to
    // stay above.
    if (auto* window = parent ? parent() : nullptr) sheet_->set_transient_for(*window);
    sheet_->present();
  } else if (!shows && sheet_) {
    // Its own button may be answering right now: let go of it after this turn.
    std::shared_ptr<VirtualControllerOpacitySheet> closing(std::move(sheet_));
    // sheet_ is already empty here, so a follow() caused by hiding finds nothing to close a second
    // time. The lambda's copy keeps the window alive until the idle call.
    closing->hide();
    runtime::postWhenIdle([closing] {});
  }
}
