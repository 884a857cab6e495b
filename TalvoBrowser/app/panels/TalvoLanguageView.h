#pragma once
// The language picker: the 17 app languages, the chosen one checked. Choosing
// a row only reports its tag; the panel closes through dismiss (close button,
// Escape, the footer button, Return).
#include <gtkmm.h>

#include <functional>
#include <string>
#include <vector>

#include "app/panels/PanelLayer.h"
#include "runtime/ScopedConnection.h"

// min(max(W − 32, 0), 440) × min(max(H − 32, 0), 620).
PanelSize languagePanelSize(int areaWidth, int areaHeight);

class TalvoLanguageView : public Gtk::Box {
public:
  // The two font sizes are accepted for the caller's sake; the layout follows
  // the desktop's own text scaling instead.
  TalvoLanguageView(double titleFontSize, double rowFontSize, std::string selectedTag,
                    std::function<void(const std::string&)> select, std::function<void()> dismiss);
  ~TalvoLanguageView() override;

  void setSelectedTag(const std::string& tag);
  const std::string& selectedTag() const { return selected; }

  struct Row {
    std::string tag;
    Gtk::Button* button;
    Gtk::Image* checkmark;
  };
  const std::vector<Row>& rows() const { return rowList; }
  PanelLayer& layer() { return panelLayer; }

private:
  void applyTexts();

  std::string selected;
  std::function<void(const std::string&)> select;
  std::function<void()> dismiss;
  Gtk::Box panel{Gtk::Orientation::VERTICAL};
  Gtk::Box header{Gtk::Orientation::HORIZONTAL};
  Gtk::Label title;
  Gtk::Button close;
  Gtk::ScrolledWindow list;
  Gtk::Box listBox{Gtk::Orientation::VERTICAL};
  Gtk::Box footerRow{Gtk::Orientation::HORIZONTAL};
  Gtk::Button footer;
  std::vector<Row> rowList;
  PanelLayer panelLayer;
  runtime::ScopedConnection languageConnection;
};
