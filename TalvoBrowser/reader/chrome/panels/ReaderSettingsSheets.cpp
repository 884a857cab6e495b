/*
 * Builds the four settings widgets that lie over the reader's page and picks one by panel value.
 * Each builder creates a SheetHost, gives it frames whose placement functions compute the sheet's
 * rectangle from the current width and height, and registers refresh steps that restyle the
 * widgets from the inputs' getters. Taps and buttons here write bindings or call the inputs'
 * callbacks: a `panel` value leads to another sheet, an empty one closes them. A `refreshOn`
 * signal runs the steps again. Callbacks copy what they need from the inputs, because the
 * reference may not outlive the build.
 */
#include "reader/chrome/panels/ReaderSettingsSheets.h"

#include <algorithm>

#include "app/style/WidgetCss.h"
#include "language/AppLanguage.h"
#include "reader/chrome/ReaderPanelDismissButton.h"
#include "reader/chrome/panels/ReaderAutoPageSettingsPanel.h"
#include "reader/chrome/panels/ReaderBackgroundPickerPanel.h"
#include "reader/chrome/panels/ReaderFontPickerPanel.h"
#include "reader/chrome/panels/ReaderPageSettingsPanel.h"
#include "reader/chrome/panels/ReaderPanelMeasures.h"
#include "reader/chrome/panels/ReaderPanelPalette.h"
#include "reader/chrome/panels/ReaderPanelSheetFrame.h"
#include "reader/chrome/panels/ReaderPanelWidgets.h"
#include "runtime/ScopedConnection.h"

namespace reader {
namespace {

using Limits = ReaderPanelLimits;

// Space left under the automatic-paging card: in a height of 800, a card 200 high gets its top at
// 800 − 12 − 200 = 588 and ends at 788.
constexpr double autoPageCardBottomGap = 12;

// The getter is optional; without one both insets count as 0.
ReaderSheetInsets insetsOf(const ReaderSettingsSheetInputs& inputs) {
  return inputs.safeAreaInsets ? inputs.safeAreaInsets() : ReaderSheetInsets{};
}

// Holds the sheet's frames and draws them again when the reader's state changes.
class SheetHost : public Gtk::Overlay {
public:
  explicit SheetHost(const ReaderSettingsSheetInputs& inputs) {
    set_hexpand(true);
    set_vexpand(true);
    set_can_target(true);
    // Null entries are skipped. The handlers capture `this`, so their connections are kept in a
    // member and go away with the host.
    for (auto* signal : inputs.refreshOn)
      if (signal) connections.add(signal->connect([this] { refresh(); }));
  }
  ~SheetHost() override {}
  // Runs the step at once as well as storing it, so a new sheet is styled before it is first
  // shown. Builders call this before the frame is attached to the host, so a step must not rely on
  // its widgets having a parent or a size.
  void addRefresh(std::function<void()> step) {
    steps.push_back(std::move(step));
    steps.back()();
  }
  // Steps run in the order they were added. A step must not call addRefresh: growing the vector
  // would invalidate this loop.
  void refresh() {
    for (auto& step : steps) step();
  }
  // Frames unparent their children themselves: the host owns them, unmanaged.
  template <typename... Args>
  ReaderPanelSheetFrame& makeFrame(Args&&... args) {
    // Held through pointers, so the returned reference stays valid when a later frame makes the
    // vector grow.
    frames.push_back(std::make_unique<ReaderPanelSheetFrame>(std::forward<Args>(args)...));
    return *frames.back();
  }

protected:
  // Only the sheets take input; the chrome's own tap-outside layer lies below.
  bool contains_vfunc(double x, double y) const override {
    // Asks each visible direct child whether the point, moved into that child's own coordinates,
    // is inside it. If none claims it, the host doesn't either and the press goes to whatever lies
    // below. In the font picker the tap catcher fills the host, so there the whole area counts.
    for (auto* child = get_first_child(); child; child = child->get_next_sibling()) {
      double cx = 0, cy = 0;
      auto* self = const_cast<GtkWidget*>(GTK_WIDGET(gobj()));
      if (child->get_child_visible() && child->is_visible() &&
          gtk_widget_translate_coordinates(self, const_cast<GtkWidget*>(child->gobj()), x, y, &cx, &cy) &&
          child->contains(cx, cy))
        return true;
    }
    return false;
  }

private:
  std::vector<std::function<void()>> steps;
  std::vector<std::unique_ptr<ReaderPanelSheetFrame>> frames;
  // Last member, so destroyed first: the connections go before the frames and steps that the
  // handlers use.
  runtime::ConnectionSet connections;
};

// The page settings sheet: a tap area above it, then the scrolling sheet
// with its header and the panel.
Gtk::Widget& addPageSettingsFrame(SheetHost& host, const ReaderSettingsSheetInputs& inputs) {
  auto& card = *Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
  card.set_name("reader.pageSettings.sheet");
  auto& scroller = *Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller.set_vexpand(true);
  // The content's natural height is not passed on: the placement function decides the sheet's
  // height, and longer content scrolls inside it.
  scroller.set_propagate_natural_height(false);
  auto& content = *Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
  auto& header = *Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
  header.set_margin_start(22);
  header.set_margin_end(22);
  header.set_margin_top(12);
  auto& title = makeText(17, "600");
  title.set_text(AppLanguage::localized("reader.pageSettings"));
  title.set_hexpand(true);
  title.set_xalign(0);
  header.append(title);
  auto& dismiss = *Gtk::make_managed<ReaderPanelDismissButton>(
      ReaderSurfaceStyle{.theme = inputs.theme()}, [panel = inputs.panel] { panel.write(std::nullopt); });
  dismiss.set_name("reader.pageSettings.close");
  header.append(dismiss);
  content.append(header);

  // The panel gets the whole binding for what it may change itself, but just the getter for the
  // font family, the texture and the paging state. Those are written elsewhere: by the two
  // pickers, by runReaderAutoPageAction and by the paging card's stop button.
  auto& panel = *Gtk::make_managed<ReaderPageSettingsPanel>(ReaderPageSettingsPanelInputs{
      .fontSize = inputs.fontSize,
      .fontFamily = inputs.fontFamily.get,
      .lineHeight = inputs.lineHeight,
      .letterSpacing = inputs.letterSpacing,
      .pageMargin = inputs.pageMargin,
      .layoutAdjustmentChanged = inputs.layoutAdjustmentChanged,
      .theme = inputs.theme,
      .isNightModeEnabled = inputs.isNightModeEnabled,
      .backgroundTexture = inputs.backgroundTexture.get,
      .isAutoPaging = inputs.isAutoPaging.get,
      .pageTurnMode = inputs.pageTurnMode,
      .openFontPicker = [panel = inputs.panel] { panel.write(TalvoReaderPanel::fontPicker); },
      .openBackgroundPicker = [panel = inputs.panel] { panel.write(TalvoReaderPanel::backgroundPicker); },
      .autoPageAction = [inputs] { runReaderAutoPageAction(inputs); },
      .reset = inputs.resetSettings,
  });
  content.append(panel);
  scroller.set_child(content);
  card.append(scroller);

  auto& frame = host.makeFrame(
      card,
      [insets = inputs.safeAreaInsets](int width, int height) {
        // The insets are read on each placement, so a change in them counts at the next layout.
        // The bottom inset is added to the height because the card's background runs down to the
        // edge, while its padding keeps the content above the inset.
        const auto i = insets ? insets() : ReaderSheetInsets{};
        // The spacer above grows: the sheet rests on the bottom edge.
        const double sheetHeight = pageSettingsSheetHeight(height, i.top, i.bottom) + i.bottom;
        // If the sheet comes to 534 in a height of 800, its top is 266; a taller sheet is held at
        // the minimum gap instead. The same top is the height of the tap area in the second
        // rectangle, which closes the panel.
        const double top = std::max(height - sheetHeight, pageSettingsSheetTopGap(i.top));
        return ReaderSheetPlacement{centredSheetRect(width, Limits::sheetMaximumWidth, top, sheetHeight),
                                    Gdk::Rectangle(0, 0, width, static_cast<int>(top))};
      },
      [panel = inputs.panel] { panel.write(std::nullopt); });
  // The widgets are captured by reference: they live on the heap in the card's tree, not in this
  // function's frame. The inputs are copied, as the step runs long after the builder has returned.
  host.addRefresh([&card, &dismiss, &panel, &title, inputs] {
    const auto theme = inputs.theme();
    const auto palette = ReaderPanelPalette::forTheme(theme);
    // The padding matches the inset added in the placement function, cut to whole pixels: 34.6
    // becomes 34px. Change both together, or content slides under the inset or leaves a gap.
    applyWidgetCss(card, "* { background: " + cssColor(palette.sheet) + "; border-top: 1px solid " +
                             cssColor(palette.divider) +
                             "; padding-bottom: " + std::to_string(static_cast<int>(insetsOf(inputs).bottom)) + "px; }");
    styleText(title, 17, "600", &palette.primary);
    dismiss.setStyle(ReaderSurfaceStyle{.theme = theme});
    // This sheet also lies beneath the font picker. There the panel value is `fontPicker`, so the
    // close button is off until the picker returns to `settings`.
    dismiss.set_sensitive(inputs.panel() == TalvoReaderPanel::settings);
    panel.refresh();
  });
  return frame;
}

} // namespace

// Pressing the button while paging runs opens the card and leaves paging on; stopping is the
// card's own job. Otherwise speech is stopped before paging is switched on, so the two don't
// overlap, and the panel is closed last. `stopSpeech` may be empty.
void runReaderAutoPageAction(const ReaderSettingsSheetInputs& inputs) {
  if (inputs.isAutoPaging()) {
    inputs.panel.write(TalvoReaderPanel::autoPageSettings);
    return;
  }
  if (inputs.stopSpeech) inputs.stopSpeech();
  inputs.isAutoPaging.write(true);
  inputs.panel.write(std::nullopt);
}

std::unique_ptr<Gtk::Widget> makeReaderPageSettingsSheet(const ReaderSettingsSheetInputs& inputs) {
  auto host = std::make_unique<SheetHost>(inputs);
  host->set_name("reader.settingsSheet.settings");
  // The frame is owned by the host's list and is not managed; set_child just places it in the
  // widget tree.
  host->set_child(addPageSettingsFrame(*host, inputs));
  return host;
}

// Stacks three layers, and their order matters: the settings sheet as the child, then the tap
// catcher, then the picker. The catcher must be added before the picker, or it would cover the
// picker and take its presses.
std::unique_ptr<Gtk::Widget> makeReaderFontPickerSheet(const ReaderSettingsSheetInputs& inputs) {
  auto host = std::make_unique<SheetHost>(inputs);
  host->set_name("reader.settingsSheet.fontPicker");
  host->set_child(addPageSettingsFrame(*host, inputs));
  // Over the settings sheet: a tap anywhere outside the picker returns to it.
  auto& catcher = *Gtk::make_managed<Gtk::Box>();
  catcher.set_name("reader.fontPicker.tapOutside");
  catcher.set_hexpand(true);
  catcher.set_vexpand(true);
  auto tap = Gtk::GestureClick::create();
  tap->signal_pressed().connect([panel = inputs.panel](int presses, double, double) {
    // A double click reports press 1 and then press 2; reacting to the first alone writes the
    // panel once.
    if (presses == 1) panel.write(TalvoReaderPanel::settings);
  });
  catcher.add_controller(tap);
  host->add_overlay(catcher);

  auto& picker = *Gtk::make_managed<ReaderFontPickerPanel>(ReaderFontPickerPanelInputs{
      .selection = inputs.fontFamily,
      .theme = inputs.theme.get,
      .manager = inputs.fontManager,
      .close = [panel = inputs.panel] { panel.write(TalvoReaderPanel::settings); },
  });
  auto& frame = host->makeFrame(picker, [](int width, int height) {
    const double sheetHeight = fontPickerSheetHeight(height);
    // No tap rectangle here, since the catcher already handles presses outside the picker.
    return ReaderSheetPlacement{centredSheetRect(width, Limits::sheetMaximumWidth, height - sheetHeight, sheetHeight),
                                std::nullopt};
  });
  host->add_overlay(frame);
  // Added after the settings sheet's step, so each signal redraws the sheet beneath first and then
  // the picker.
  host->addRefresh([&picker, inputs] {
    applyWidgetCss(picker, "* { background: " + cssColor(ReaderPanelPalette::forTheme(inputs.theme()).picker) +
                               "; border-radius: 22px 22px 0 0; }");
    picker.refresh();
  });
  return host;
}

// Unlike the font picker, this sheet stands alone, with no settings sheet beneath and no tap
// catcher. The host doesn't claim presses outside the card; the picker's own close leads back to
// `settings`.
std::unique_ptr<Gtk::Widget> makeReaderBackgroundPickerSheet(const ReaderSettingsSheetInputs& inputs) {
  auto host = std::make_unique<SheetHost>(inputs);
  host->set_name("reader.settingsSheet.backgroundPicker");
  auto& card = *Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
  auto& picker = *Gtk::make_managed<ReaderBackgroundPickerPanel>(ReaderBackgroundPickerPanelInputs{
      .selection = inputs.backgroundTexture,
      .theme = inputs.theme.get,
      .close = [panel = inputs.panel] { panel.write(TalvoReaderPanel::settings); },
  });
  picker.set_vexpand(true);
  card.append(picker);
  auto& frame = host->makeFrame(card, [insets = inputs.safeAreaInsets](int width, int height) {
    const auto i = insets ? insets() : ReaderSheetInsets{};
    // The bottom inset goes into the height function and is not added a second time here, unlike
    // in the page settings sheet.
    const double sheetHeight = backgroundPickerSheetHeight(height, i.bottom);
    return ReaderSheetPlacement{centredSheetRect(width, Limits::sheetMaximumWidth, height - sheetHeight, sheetHeight),
                                std::nullopt};
  });
  host->set_child(frame);
  host->addRefresh([&card, &picker, inputs] {
    const auto palette = ReaderPanelPalette::forTheme(inputs.theme());
    applyWidgetCss(card, "* { background: " + cssColor(palette.sheet) + "; border-top: 1px solid " +
                             cssColor(palette.divider) + "; }");
    picker.refresh();
  });
  return host;
}

std::unique_ptr<Gtk::Widget> makeReaderAutoPageSettingsSheet(const ReaderSettingsSheetInputs& inputs) {
  auto host = std::make_unique<SheetHost>(inputs);
  host->set_name("reader.settingsSheet.autoPageSettings");
  auto& scroller = *Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroller.set_name("reader.autoPage.card");
  auto& panel = *Gtk::make_managed<ReaderAutoPageSettingsPanel>(ReaderAutoPageSettingsPanelInputs{
      .mode = inputs.autoPageMode,
      .speed = inputs.autoPageSpeed,
      .theme = inputs.theme.get,
      .allowsScroll = inputs.allowsAutoPageScroll,
      .stop =
          [paging = inputs.isAutoPaging, panel = inputs.panel] {
            // Stopping ends paging and closes the card, while `close` below closes the card and
            // leaves paging running.
            paging.write(false);
            panel.write(std::nullopt);
          },
      .close = [panel = inputs.panel] { panel.write(std::nullopt); },
  });
  scroller.set_child(panel);
  auto& frame = host->makeFrame(scroller, [](int width, int height) {
    const auto size = autoPageCardSize(width, height);
    return ReaderSheetPlacement{
        centredSheetRect(width, size.width, height - autoPageCardBottomGap - size.height, size.height), std::nullopt};
  });
  host->set_child(frame);
  host->addRefresh([&scroller, &panel, inputs] {
    const auto palette = ReaderPanelPalette::forTheme(inputs.theme());
    // Opaque: the pages turning beneath would show through.
    applyWidgetCss(scroller, "* { background: " + cssColor(palette.sheet) + "; border-radius: 16px; }");
    // Without clipping, the panel's square corners would be drawn over the card's rounded ones.
    scroller.set_overflow(Gtk::Overflow::HIDDEN);
    panel.refresh();
  });
  return host;
}

// Each call builds a new host with its own connections, and the caller owns it. Callers must check
// for null before using the result.
std::unique_ptr<Gtk::Widget> makeReaderSettingsSheet(TalvoReaderPanel panel, const ReaderSettingsSheetInputs& inputs) {
  switch (panel) {
  case TalvoReaderPanel::settings: return makeReaderPageSettingsSheet(inputs);
  case TalvoReaderPanel::fontPicker: return makeReaderFontPickerSheet(inputs);
  case TalvoReaderPanel::backgroundPicker: return makeReaderBackgroundPickerSheet(inputs);
  case TalvoReaderPanel::autoPageSettings: return makeReaderAutoPageSettingsSheet(inputs);
  default: return nullptr;
  }
}

} // namespace reader
