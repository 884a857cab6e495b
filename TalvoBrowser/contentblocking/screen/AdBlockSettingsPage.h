#pragma once
// The first page of the ad-block screen: the site being edited (when there is
// one), the blocking and built-in-rules switches of the scope, and the rows
// that open the custom rules and the subscriptions. It shows what it is given
// and reports each switch click; it changes nothing itself.
#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/icons/TalvoIcon.h"
#include "contentblocking/AdBlockState.h"
#include "contentblocking/screen/AdBlockPageRequests.h"
#include "contentblocking/screen/AdBlockScreenHeader.h"
#include "contentblocking/screen/TalvoAdBlockSwitch.h"

class AdBlockSettingsPage : public Gtk::Box {
public:
  AdBlockSettingsPage(const AdBlockSelection& selection, const std::optional<AdBlockScope>& scope,
                      AdBlockPageRequests& requests);
  ~AdBlockSettingsPage() override;

  void update(const AdBlockSelection& selection, const std::optional<AdBlockScope>& scope);
  void applyTexts();
  // Titles take up to 2 lines and notes 3 at accessibility text sizes, else 1.
  void setAccessibilityTextSize(bool large);
  AdBlockScreenHeader& header() { return header_; }

private:
  struct RowLabel {
    RowLabel(std::string_view title, std::string_view note) : titleKey(title), noteKey(note) {}
    std::string titleKey;
    std::string noteKey;
    Gtk::Box column{Gtk::Orientation::VERTICAL};
    Gtk::Label title;
    Gtk::Label note;
  };
  void buildRow(Gtk::Box& row, RowLabel& label, Gtk::Widget& trailing);
  void showScope(const std::optional<AdBlockScope>& scope);

  AdBlockPageRequests& requests;
  Gtk::Overlay frame;
  Gtk::Box column{Gtk::Orientation::VERTICAL};
  AdBlockScreenHeader header_;
  Gtk::ScrolledWindow scroller;
  Gtk::Box content{Gtk::Orientation::VERTICAL, 16};

  Gtk::Box siteCard{Gtk::Orientation::VERTICAL, 6};
  Gtk::Label siteCaption;
  Gtk::Label siteDomain;
  Gtk::Label siteURL;

  Gtk::Box enabledRow{Gtk::Orientation::HORIZONTAL, 14};
  RowLabel enabledLabel;
  TalvoAdBlockSwitch enabledSwitch;
  Gtk::Box builtInRow{Gtk::Orientation::HORIZONTAL, 14};
  RowLabel builtInLabel;
  TalvoAdBlockSwitch builtInSwitch;
  Gtk::Button customRulesButton;
  Gtk::Box customRulesRow{Gtk::Orientation::HORIZONTAL, 14};
  RowLabel customRulesLabel;
  Gtk::Label customRulesChevron;
  Gtk::Button subscriptionsButton;
  Gtk::Box subscriptionsRow{Gtk::Orientation::HORIZONTAL, 14};
  RowLabel subscriptionsLabel;
  Gtk::Label subscriptionsChevron;

  Gtk::Button closeButton;
  TalvoIcon closeIcon{TalvoIconAsset::close, 22};
};
