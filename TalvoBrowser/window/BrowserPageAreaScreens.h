#pragma once
// What the page area asks of the window: the views of its tabs' pages, the
// screens that share the area with them (the home page, an AI tab's chat, the
// split beside a page, touch paging) and where the window's keys are.
#include <memory>

#include "window/BrowserPageArea.h"

class BrowserPageViews;
class BrowserPresentationHost;
class BrowserScreens;

struct BrowserPageAreaScreensInputs {
  BrowserPageViews& pageViews;
  // The presentation, the keys and the chrome's refresh.
  BrowserPresentationHost& presentationHost;
  // The root view, whose window holds the keys.
  Gtk::Widget& view;
  // Made after the page area, which asks only once the window is built.
  const std::unique_ptr<BrowserScreens>& screens;
};

class BrowserPageAreaScreens : public BrowserPageAreaOwner {
public:
  explicit BrowserPageAreaScreens(BrowserPageAreaScreensInputs inputs) : inputs(inputs) {}

  WebPageViewInputs pageInputs(const ostrel::BrowserTab& tab) override;
  bool isShowingInternalHomePage() override;
  bool keysAreIn(Gtk::Widget& area) override;
  bool hasKeyFocus() override;
  void pageAreaRefreshed() override;
  void pageViewLeaving() override;
  bool showsAIChat(const foundation::UUID& tab) override;
  bool showsAISplit(const foundation::UUID& tab) override;
  WebPageView* splitPageView(const foundation::UUID& tab) override;
  void refreshAISplits() override;
  std::unique_ptr<Gtk::Widget> makeHomeView() override;
  void homeViewGone() override;

private:
  BrowserPageAreaScreensInputs inputs;
};
