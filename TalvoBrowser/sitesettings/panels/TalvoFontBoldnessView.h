#pragma once
// The bold weight panel: a slider over 500…900 in hundreds with the weight
// above it. Each step is reported at once through save; closing (backdrop,
// close, Escape, the footer button, Return) only calls dismiss.
#include <gtkmm.h>

#include <functional>

#include "app/panels/PanelCard.h"
#include "app/panels/PanelLayer.h"
#include "runtime/ScopedConnection.h"

// min(max(W − 32, 0), 480) × min(max(H − 32, 0), 300).
PanelSize fontBoldnessCardSize(int areaWidth, int areaHeight);

class TalvoFontBoldnessView : public Gtk::Box {
public:
  static constexpr int minimumWeight = 500;
  static constexpr int maximumWeight = 900;
  static constexpr int weightStep = 100;

  TalvoFontBoldnessView(double bottomPadding, std::function<void(int)> save, std::function<void()> dismiss,
                        double weight);
  ~TalvoFontBoldnessView() override;

  int weight() const { return weight_; }
  Gtk::Widget& panel() { return card; }
  PanelLayer& layer() { return panelLayer; }

private:
  void build();
  void applyTexts();
  void moveTo(double value);
  void requestDismiss();

  std::function<void(int)> save;
  std::function<void()> dismiss;
  int weight_;

  Gtk::Box cardFrame;
  PanelCard card{{.headerSpacing = 8, .headerMargin = 18, .contentSpacing = 20, .contentMargin = 20}};
  Gtk::Label& title = card.title();
  Gtk::Button& close = card.closeButton();
  Gtk::Label value;
  Gtk::Scale scale{Gtk::Orientation::HORIZONTAL};
  Gtk::Button footer;
  PanelLayer panelLayer;
  runtime::ScopedConnection languageConnection;
};
