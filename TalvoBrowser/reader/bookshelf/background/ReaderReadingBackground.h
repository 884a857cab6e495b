#pragma once
// What lies under the reader's page: for followTheme the colour the reader
// passes (its theme's page colour); for a texture, the texture's own solid
// colour with its picture over it, scaled to fill with its aspect kept,
// centred and cropped. A missing picture leaves the solid colour alone.
#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "reader/screen/ReaderBackgroundTexture.h"

class ReaderReadingBackground : public Gtk::Widget {
public:
  // The program's pictures live here, one per asset name with ".jpg" or ".png".
  static constexpr std::string_view pictureFolder = "reader/backgrounds";
  using PictureLoader = std::function<Glib::RefPtr<Gdk::Texture>(std::string_view assetName)>;

  ReaderReadingBackground(reader::ReaderBackgroundTexture texture, reader::ReaderColor fallbackColor);

  void set(reader::ReaderBackgroundTexture texture, reader::ReaderColor fallbackColor);
  reader::ReaderBackgroundTexture texture() const { return texture_; }
  // The colour painted under (or instead of) the picture.
  reader::ReaderColor paintedColor() const;
  // The picture in use; null when the texture has none or it is missing.
  const Glib::RefPtr<Gdk::Texture>& picture() const { return picture_; }

  // The program's picture of that name (cached), or null.
  static Glib::RefPtr<Gdk::Texture> bundledPicture(std::string_view assetName);
  // Tests put their own pictures in; an empty loader restores the program's.
  static void setPictureLoader(PictureLoader loader);

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
  void loadPicture();

  reader::ReaderBackgroundTexture texture_;
  reader::ReaderColor fallbackColor_;
  Glib::RefPtr<Gdk::Texture> picture_;
};
