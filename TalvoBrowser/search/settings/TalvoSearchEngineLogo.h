#pragma once
// The logo of one search engine: its site icon once loaded, otherwise its mark
// in its own colours; a circle or a rounded square. It has no size of its
// own and fills the frame its parent gives it.
#include <gtkmm.h>

#include <cstdint>
#include <memory>
#include <string_view>

#include "palvik/Rgba.h"
#include "runtime/Cancellable.h"
#include "search/SearchEngineProfile.h"
#include "search/settings/SearchEngineIconLoader.h"

// 0xRRGGBB (the top byte ignored) as an opaque colour.
palvik::Rgba searchEngineColor(std::uint32_t rgb);
// 10 points for marks of more than two characters, 17 otherwise.
double searchEngineMarkFontSize(std::string_view mark);
// Half the shorter side for round logos (a circle), 8 otherwise.
double searchEngineLogoCornerRadius(bool isRound, double width, double height);

class TalvoSearchEngineLogo : public Gtk::Widget {
public:
  explicit TalvoSearchEngineLogo(SearchEngineProfile engine,
                                 std::shared_ptr<SearchEngineIconLoader> loader = SearchEngineIconLoader::shared());
  ~TalvoSearchEngineLogo() override;

  const SearchEngineProfile& engine() const { return profile; }
  // Loads again only when the icon address changed.
  void setEngine(SearchEngineProfile engine);

  bool isShowingIcon() const { return static_cast<bool>(icon); }
  bool isLoading() const { return loading; }

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
  void startLoad();
  void drawMark(const Glib::RefPtr<Gtk::Snapshot>& snapshot, float width, float height);

  SearchEngineProfile profile;
  std::shared_ptr<SearchEngineIconLoader> loader;
  runtime::Cancellable pending;
  Glib::RefPtr<Gdk::Texture> icon;
  bool loading = false;
};
