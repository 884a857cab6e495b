#pragma once
// The error page's game panel: the score line, the 160 px surface the game is
// drawn on (with the start panel before the first run and "game over" over
// the last picture), and a hint line. Clicks, the surface's keyboard
// activation and the page's forwarded clicks all end in one tap of the game.
// The game steps on the frame clock only while it runs, the window is active
// and the view is on screen.
#include <glibmm/extraclassinit.h>
#include <gtkmm.h>

#include <optional>
#include <string>

#include "runtime/ScopedConnection.h"
#include "web/game/MonkeyRunDrawing.h"
#include "web/game/MonkeyRunGame.h"

// "0" before the first start, then "SCORE 0007   BEST 0012".
std::string monkeyRunHUDText(const MonkeyRunGame& game, int bestScore);

// Makes the surface a button: its role and its default action on Enter and
// Space (both can only be set per class).
class MonkeyRunSurfaceClassInit : public Glib::ExtraClassInit {
public:
  static constexpr const char* activateSignal = "activate";
  MonkeyRunSurfaceClassInit();
};

// The drawn surface; it takes the clicks and the keyboard activation made on it.
class MonkeyRunSurface : public MonkeyRunSurfaceClassInit, public Gtk::Widget {
public:
  static constexpr int height = 160;
  static constexpr int naturalWidth = 560;

  MonkeyRunSurface();

  sigc::signal<void()>& signalActivate() { return activated; }
  void setGame(const MonkeyRunGame& shown);
  // Ink from the theme's text colour, paper from its view background.
  MonkeyRunColors colors() const;

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
  MonkeyRunGame game;
  sigc::signal<void()> activated;
};

class TalvoMonkeyRunView : public Gtk::Box {
public:
  static constexpr int maximumWidth = MonkeyRunSurface::naturalWidth;
  // Steps with GTK's animations off come at most this often.
  static constexpr gint64 reducedMotionIntervalMicroseconds = 33'000;

  // `game` belongs to the page and outlives the view. Without persistence the
  // best score is neither read nor written.
  TalvoMonkeyRunView(MonkeyRunGame& game, bool persistsBestScore, MonkeyRunRandom random = systemMonkeyRunRandom());
  ~TalvoMonkeyRunView() override;

  void handleTap();
  // A fresh game in the ready state, and the stored best read again.
  void reset();
  int bestScore() const { return best; }
  std::string hudText() const { return monkeyRunHUDText(game, best); }
  bool isLooping() const { return tickID != 0; }
  MonkeyRunSurface& surface() { return surface_; }
  void applyTexts();

private:
  void refresh();
  void refreshAccessibility();
  void recordBestScore();
  void updateLoop();
  void stopLoop();
  bool tick(const Glib::RefPtr<Gdk::FrameClock>& clock);
  bool animationsEnabled() const;
  void watchWindow();

  MonkeyRunGame& game;
  bool persistsBestScore;
  MonkeyRunRandom random;
  int best = 0;
  guint tickID = 0;
  std::optional<gint64> lastTick;
  std::string announced; // the score line the accessible label carries

  Gtk::Label score;
  Gtk::Overlay stage;
  MonkeyRunSurface surface_;
  Gtk::Button startPanel;
  Gtk::Label startLabel;
  Gtk::Label gameOver;
  Gtk::Label hint;
  runtime::ScopedConnection activeWatch;
  runtime::ScopedConnection animationsWatch;
};
