#pragma once
// The clear-data sheet: the user picks the cache, the site data and the
// history (with the downloads) of one site or of every site, and clears them
// through the window's clear closure; the sheet shows its progress for a
// minimum time, then a notice of how the run ended. The redirect-blocking row
// acts at once on the window's redirect manager. Done and Escape always close
// the sheet; a run goes on without it.
#include <gtkmm.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "app/icons/TalvoIcon.h"
#include "app/panels/PanelLayer.h"
#include "app/style/DestructiveConfirmation.h"
#include "library/ClearBrowsingDataRequest.h"
#include "palvik/Rgba.h"
#include "runtime/LifetimeToken.h"
#include "runtime/MainLoop.h"
#include "runtime/ScopedConnection.h"

class ExternalRedirectManager;

// The sheet's clock: what time it is, and a timer. Tests give their own.
struct ClearingClock {
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<runtime::SourceHandle(std::chrono::milliseconds, std::function<void()>)> after;

  static ClearingClock system();
};

// Told how a run ended; answers whether a shown sheet took the news (false
// once the sheet has gone).
using ClearBrowsingDataCompletion = std::function<bool(ClearBrowsingDataResult)>;

struct ClearBrowsingDataActions {
  // Clears what the request asks for, then calls the completion exactly once.
  std::function<void(const ClearBrowsingDataRequest&, ClearBrowsingDataCompletion)> clear;
  std::function<void()> dismiss;
};

// The card within the window's area: up to 680 × 680, inside 14 points on the
// sides, 18 above and 20 below.
PanelSize clearDataCardSize(int areaWidth, int areaHeight);

// The spinner's top within a card of this height: 412 points down, or higher
// on a card too short to hold it there.
int clearDataSpinnerTop(int cardHeight);

class ClearBrowsingDataView : public Gtk::Box {
public:
  // currentHost absent: the sheet is for all sites. currentURL is only shown.
  ClearBrowsingDataView(std::optional<std::string> currentHost, std::optional<std::string> currentURL,
                        ExternalRedirectManager& redirects, ClearBrowsingDataActions actions,
                        palvik::ColorScheme scheme, ClearingClock clock = ClearingClock::system());
  ~ClearBrowsingDataView() override;

  const std::optional<std::string>& currentHost() const { return host; }
  const std::set<TalvoClearDataType>& selection() const { return selected; }
  bool isClearing() const { return clearing; }
  bool isShowingNotice() const { return showComplete; }
  ClearBrowsingDataResult noticeResult() const { return lastResult; }
  // A row is on: its kind is selected, or (redirect blocking) blocking is on.
  bool isRowOn(ClearDataRow row) const;

  // The sheet's actions; while clearing, everything but closing is ignored.
  void toggleSelection(TalvoClearDataType type);
  void toggleRedirectBlocking();
  void startClearing();
  // The Clear button: history and downloads (their files go too) are asked about first.
  void requestClearing();
  DestructiveConfirmation& confirmation() { return historyConfirmation; }

  void setColorScheme(palvik::ColorScheme scheme);

private:
  struct Row {
    explicit Row(ClearDataRow kind) : kind(kind) {}
    ClearDataRow kind;
    Gtk::Button button;
    Gtk::Box layout{Gtk::Orientation::HORIZONTAL, 16};
    Gtk::Box texts{Gtk::Orientation::VERTICAL, 6};
    Gtk::Label title;
    Gtk::Label description;
    Gtk::DrawingArea control;
  };

  void buildContent();
  void buildRow(Row& row);
  void finishClearing(std::uint64_t run, std::chrono::steady_clock::time_point startedAt,
                      ClearBrowsingDataResult result);
  void refresh();
  void applyTexts();
  void applyColors();
  void drawMark(const Cairo::RefPtr<Cairo::Context>& cr, bool on) const;
  void drawSwitch(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height, bool on) const;
  void drawSpinner(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) const;
  void setSpinning(bool spinning);

  std::optional<std::string> host;
  std::optional<std::string> url;
  DestructiveConfirmation historyConfirmation;
  ExternalRedirectManager& redirects;
  ClearBrowsingDataActions actions;
  palvik::ColorScheme scheme;
  ClearingClock clock;

  std::set<TalvoClearDataType> selected{TalvoClearDataType::cache};
  bool clearing = false;
  bool showComplete = false;
  ClearBrowsingDataResult lastResult = ClearBrowsingDataResult::completed;
  // Each press starts a run; timers of an earlier run change nothing.
  std::uint64_t run = 0;
  runtime::SourceHandle progressEnd;
  runtime::SourceHandle noticeEnd;
  guint spinTick = 0;
  std::int64_t spinStart = 0;
  double spinAngle = 0;
  runtime::LifetimeToken lifetime;

  Gtk::Box cardFrame;
  Gtk::Overlay card;
  Gtk::ScrolledWindow scroller;
  Gtk::Box content{Gtk::Orientation::VERTICAL};
  Gtk::Label title;
  Gtk::Box siteCard{Gtk::Orientation::VERTICAL, 5};
  Gtk::Label siteLabel;
  Gtk::Label hostLabel;
  Gtk::Label urlLabel;
  Gtk::Box allSitesSpace;
  Gtk::Label prompt;
  Gtk::Box options{Gtk::Orientation::VERTICAL};
  Row rows[4];
  Gtk::Button close;
  TalvoIcon closeIcon{TalvoIconAsset::close, 22};
  Gtk::Button clearButton;
  Gtk::Label clearLabel;
  Gtk::Box progress;
  Gtk::DrawingArea spinner;
  Gtk::Label notice;
  PanelLayer panelLayer;

  runtime::ScopedConnection languageConnection;
  runtime::ScopedConnection redirectConnection;
  runtime::ScopedConnection schemeConnection;
};
