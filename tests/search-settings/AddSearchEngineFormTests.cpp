/*
 * Exercises the add-engine form at two levels: first the static checks showsTemplateError and
 * canSave on plain strings, then the live widgets, driven through a Form object that is both the
 * view's owner and the recorder of what it is told. Edits go into the name entry and the
 * template's text buffer, and the tests read back the error label, the sensitivity of the Save
 * button and the calls that reached the owner. Widgets are found by name, so renaming one in the
 * view breaks these tests.
 */
#include <gtest/gtest.h>

#include "../app/Shortcuts.h"
#include "language/AppLanguage.h"
#include "search/settings/TalvoAddSearchEngineView.h"
#include "support/FindWidget.h"

namespace {

using testsupport::namedButton;
using testsupport::namedWidget;

TEST(AddSearchEngineForm, ChecksFollowTheEngineCatalogue) {
  struct Case {
    const char* name;
    const char* templateText;
    bool showsError;
    bool canSave;
  };
  // The two answers are independent. An empty template shows no error yet cannot be saved, and a
  // blank name blocks saving without blaming the template. Three spaces count as a wrong template,
  // not as an empty one. Whitespace around the address is tolerated, whitespace inside it is not.
  const Case cases[] = {
      {"Loop", "https://loop.example/?q=%s", false, true},
      {"Loop", "  https://loop.example/?q=%s\n", false, true},
      {"Loop", "HTTP://loop.example/?q=%s", false, true},
      {"Loop", "", false, false},
      {"Loop", "   ", true, false},
      {"Loop", "https://loop.example/?q=", true, false},
      {"Loop", "https://loop.example/?q=%s and more", true, false},
      {"Loop", "ftp://loop.example/?q=%s", true, false},
      {"Loop", "javascript:alert(%s)", true, false},
      {"Loop", "https:///?q=%s", true, false},
      {"", "https://loop.example/?q=%s", false, false},
      {" \n\t", "https://loop.example/?q=%s", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("name \"") + c.name + "\", template \"" + c.templateText + "\"");
    EXPECT_EQ(TalvoAddSearchEngineView::showsTemplateError(c.templateText), c.showsError);
    EXPECT_EQ(TalvoAddSearchEngineView::canSave(c.name, c.templateText), c.canSave);
  }
}

// Records what the form asked its owner.
struct Form : TalvoAddSearchEngineOwner {
  std::vector<std::pair<std::string, std::string>> saved;
  int backs = 0;
  // Declared after the recording members, so they are built before the view receives its owner and
  // outlive it on destruction.
  TalvoAddSearchEngineView view{*this};
  void leaveAddForm() override { ++backs; }
  void saveCustomEngine(const std::string& name, const std::string& templateText) override {
    saved.emplace_back(name, templateText);
  }
  // Replaces both texts whole, name first, so the form passes through the new name with the old
  // template before it settles.
  void type(const std::string& name, const std::string& templateText) {
    namedWidget<Gtk::Entry>(view, "searchSettings.customName").set_text(name);
    namedWidget<Gtk::TextView>(view, "searchSettings.customTemplate").get_buffer()->set_text(templateText);
  }
};

// Empty fields show placeholders (greyed hints), not text that reads as typed.
TEST(AddSearchEngineForm, OpensEmptyWithPlaceholders) {
  Form form;
  EXPECT_EQ(form.view.name(), "");
  EXPECT_EQ(form.view.templateText(), "");
  EXPECT_EQ(namedWidget<Gtk::Entry>(form.view, "searchSettings.customName").get_placeholder_text().raw(),
            AppLanguage::localized("searchSettings.name"));
  EXPECT_FALSE(namedWidget<Gtk::Label>(form.view, "searchSettings.templateError").get_visible());
  EXPECT_FALSE(namedButton(form.view, "searchSettings.saveCustomEngine").get_sensitive());
  // Typing a valid engine enables Save; the template's hint goes away.
  form.type("Loop", "https://loop.example/?q=%s");
  EXPECT_TRUE(namedButton(form.view, "searchSettings.saveCustomEngine").get_sensitive());
}

TEST(AddSearchEngineForm, ControlsFollowEachEdit) {
  Form form;
  form.type("Loop", "https://loop.example/?q=");
  EXPECT_TRUE(namedWidget<Gtk::Label>(form.view, "searchSettings.templateError").get_visible());
  EXPECT_EQ(namedWidget<Gtk::Label>(form.view, "searchSettings.templateError").get_text().raw(),
            AppLanguage::localized("searchSettings.templateError"));
  EXPECT_FALSE(namedButton(form.view, "searchSettings.saveCustomEngine").get_sensitive());
  // Emptying the template has to take away the error that the previous edit left showing.
  form.type("Loop", "");
  EXPECT_FALSE(namedWidget<Gtk::Label>(form.view, "searchSettings.templateError").get_visible());
  EXPECT_FALSE(namedButton(form.view, "searchSettings.saveCustomEngine").get_sensitive());
  form.type("  ", "https://loop.example/?q=%s");
  EXPECT_FALSE(namedWidget<Gtk::Label>(form.view, "searchSettings.templateError").get_visible());
  EXPECT_FALSE(namedButton(form.view, "searchSettings.saveCustomEngine").get_sensitive());
}

TEST(AddSearchEngineForm, SaveAndReturnHandOnTheTextsAsTypedOnlyWhenValid) {
  Form form;
  form.type("  Loop ", " https://loop.example/?q=%s ");
  click(namedButton(form.view, "searchSettings.saveCustomEngine"));
  EXPECT_TRUE(activateShortcut(form.view, "Return"));
  using Saved = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(form.saved,
            (Saved{{"  Loop ", " https://loop.example/?q=%s "}, {"  Loop ", " https://loop.example/?q=%s "}}));

  form.saved.clear();
  form.type("Loop", "ftp://loop.example/?q=%s");
  // The shortcut still counts as handled although the template is refused. The direct submit()
  // below is refused too, so the check does not rest on the button being insensitive.
  EXPECT_TRUE(activateShortcut(form.view, "Return"));
  form.view.submit();
  // The form is made valid again before going back, so the empty list shows that leaving does not
  // save even when it could.
  form.type("Loop", "https://loop.example/?q=%s");
  click(namedButton(form.view, "searchSettings.back"));
  EXPECT_TRUE(form.saved.empty());
  EXPECT_EQ(form.backs, 1);
}

} // namespace
