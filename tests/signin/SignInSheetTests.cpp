/*
 * Tests the sign-in sheet by itself, without a page or a server. The realm text and the container
 * size are checked as plain functions; the rest shows a real sheet in a window and drives its
 * named widgets. The sheet's callbacks only count cancels and collect submitted pairs, so the
 * sheet stays up after an answer and can be used again. Because layout, focus and colours settle
 * in later main loop turns, the tests wait for them before they measure or read pixels.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <vector>

#include "app/Shortcuts.h"
#include "palvik/TalvoPalette.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"
#include "web/auth/HTTPAuthenticationText.h"
#include "web/auth/TalvoHTTPAuthenticationView.h"

namespace {

using Field = TalvoHTTPAuthenticationView::Field;
using testsupport::namedButton;
using testsupport::namedWidget;

std::string repeated(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The cases fix an order of steps: remove control and invisible format characters, trim the ends,
// then cut to 200 characters. Three spaces and 205 b's give 200 b's, so trimming precedes the cut;
// 199 c's and " tail" keep the space as the 200th character, so nothing is trimmed after it. A
// line break inside is removed, not turned into a space.
TEST(SignInRealm, ControlCharactersGoSpacesAreTrimmedAndLongRealmsAreCut) {
  // The limit counts characters as a reader sees them: 150 flags are 300 code points and stay
  // whole, and 201 flags lose exactly one.
  const std::string flag = "\U0001F1EF\U0001F1F5"; // two regional indicators, one character
  // The joiners U+200D are format characters and are removed too, so the family falls apart into
  // its three people.
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  const struct {
    std::optional<std::string> realm;
    // nullopt means there is no realm to show, which is also the result for text with nothing
    // visible in it.
    std::optional<std::string> shown;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {" \t\r\n \u3000\u2028", std::nullopt},
      {"Intranet\nLogin", "IntranetLogin"},
      {"  Staff area  ", "Staff area"},
      {"Zero\u200Bwidth\uFEFF mark\u200E", "Zerowidth mark"},
      {"\u0085\u00A0Inner\x7F\x01", "Inner"},
      {family, "\U0001F468\U0001F469\U0001F467"},
      {repeated("a", 250), repeated("a", 200)},
      {"   " + repeated("b", 205), repeated("b", 200)},
      {repeated("c", 199) + " tail", repeated("c", 199) + " "},
      {repeated(flag, 150), repeated(flag, 150)},
      {repeated(flag, 201), repeated(flag, 200)},
      {"caf\xC3", "caf\uFFFD"},
  };
  for (const auto& item : cases) {
    EXPECT_EQ(httpAuthenticationDisplayRealm(item.realm), item.shown) << item.realm.value_or("<none>");
  }
}

TEST(SignInLayout, ContainerIsInsetBy32AndAtMost460Wide) {
  const struct {
    int width, height;
    PanelSize expected;
  } cases[] = {
      {1000, 800, {460, 768}},
      {300, 600, {268, 568}},
      {492, 40, {460, 8}},
      {20, 10, {0, 0}},
  };
  // The 32 is taken off each axis as a whole, not off each side: 300 wide leaves 268, and 492 is
  // the first width that reaches the limit of 460. The height has no upper limit, and neither
  // value falls below zero, as 20 by 10 shows.
  for (const auto& item : cases) {
    EXPECT_EQ(httpAuthenticationContainerSize(item.width, item.height), item.expected) << item.width << "x" << item.height;
  }
}

struct SheetTest : ::testing::Test {
  std::unique_ptr<Gtk::Window> window;
  std::unique_ptr<TalvoHTTPAuthenticationView> sheet;
  // Counted and collected, not acted on: unlike a real owner, the fixture leaves the sheet in
  // place after an answer.
  int cancels = 0;
  std::vector<std::pair<std::string, std::string>> submits;

  void TearDown() override {
    // The window must let go of the sheet before the sheet is destroyed; show() keeps the same
    // order when it replaces one.
    if (window) window->unset_child();
    sheet.reset();
    window.reset();
  }

  // Shows a new sheet in the same window if there is one. The size is used only when the window is
  // created, so a test that needs another size has to reset the window first.
  void show(nembra::WebHTTPAuthenticationRequest request, int width = 800, int height = 600) {
    if (window) window->unset_child();
    sheet = std::make_unique<TalvoHTTPAuthenticationView>(
        std::move(request), [this] { ++cancels; },
        [this](const std::string& name, const std::string& password) { submits.emplace_back(name, password); });
    if (!window) {
      window = std::make_unique<Gtk::Window>();
      window->set_default_size(width, height);
    }
    window->set_child(*sheet);
    window->present();
  }
  bool inSheet(const char* name) {
    auto* widget = testsupport::findWidget(*sheet, name);
    // Being found is not enough: a hidden widget can still be in the tree, so it also has to be
    // mapped, which means it is really on show.
    return widget && widget->get_parent() != nullptr && widget->get_mapped();
  }
  // The widget's outline (border box) in the sheet's coordinates.
  graphene_rect_t bounds(Gtk::Widget& widget) {
    graphene_rect_t rect{};
    EXPECT_TRUE(gtk_widget_compute_bounds(widget.gobj(), GTK_WIDGET(sheet->gobj()), &rect));
    return rect;
  }
};

TEST_F(SheetTest, ShowsTheHostAndRealmWithEmptyFieldsAndFocusesTheUserNameOnceShown) {
  // A sheet that was never put in a window has no focused field; the focus is taken when it is
  // shown, not when it is built.
  TalvoHTTPAuthenticationView unshown({foundation::UUID(), "a", std::nullopt}, [] {}, [](auto&, auto&) {});
  EXPECT_EQ(unshown.focusedField(), std::nullopt);

  // The realm goes through the same clean-up as above: the tab and the line break vanish and the
  // ends are trimmed, which leaves "Staff only".
  show({foundation::UUID(), "intranet.example:8443", "\tStaff\n only "});
  TALVO_WAIT_UNTIL(sheet->focusedField() == Field::username);
  EXPECT_EQ(namedWidget<Gtk::Label>(*sheet, "authentication.title").get_text(), "Sign In");
  // The role is what assistive technology reads; large text alone would not announce the title as
  // a heading.
  EXPECT_EQ(gtk_accessible_get_accessible_role(
                GTK_ACCESSIBLE(namedWidget<Gtk::Label>(*sheet, "authentication.title").gobj())),
            GTK_ACCESSIBLE_ROLE_HEADING);
  EXPECT_EQ(namedWidget<Gtk::Label>(*sheet, "authentication.websiteCaption").get_text(), "Website");
  EXPECT_EQ(namedWidget<Gtk::Label>(*sheet, "authentication.host").get_text(), "intranet.example:8443");
  EXPECT_TRUE(inSheet("authentication.realm"));
  EXPECT_EQ(namedWidget<Gtk::Label>(*sheet, "authentication.realmCaption").get_text(), "Realm");
  EXPECT_EQ(namedWidget<Gtk::Label>(*sheet, "authentication.realm").get_text(), "Staff only");
  EXPECT_EQ(namedWidget<Gtk::Entry>(*sheet, "authentication.username").get_text(), "");
  EXPECT_EQ(namedWidget<Gtk::Entry>(*sheet, "authentication.password").get_text(), "");
  EXPECT_EQ(namedWidget<Gtk::Entry>(*sheet, "authentication.username").get_placeholder_text(), "User Name");
  EXPECT_EQ(namedWidget<Gtk::Entry>(*sheet, "authentication.password").get_placeholder_text(), "Password");
  EXPECT_FALSE(namedWidget<Gtk::Entry>(*sheet, "authentication.password").get_visibility());
  EXPECT_EQ(namedButton(*sheet, "authentication.cancel").get_label(), "Cancel");
  EXPECT_EQ(namedButton(*sheet, "authentication.confirm").get_label(), "Confirm");
  for (const char* name : {"authentication.host", "authentication.realm", "authentication.username",
                           "authentication.password", "authentication.cancel", "authentication.confirm"}) {
    EXPECT_NE(testsupport::findWidget(*sheet, name), nullptr) << name;
  }
}

TEST_F(SheetTest, WithoutAUsableRealmOnlyTheHostBlockIsShown) {
  // The last pair has an empty host and a realm of one zero-width space. The host block stays even
  // when it has no text, while a realm that cleans up to nothing hides its caption as well.
  for (const auto& [host, realm] : std::vector<std::pair<std::string, std::optional<std::string>>>{
           {"plain.example", std::nullopt}, {"blank.example", " \t\n"}, {"", "\u200B"}}) {
    show({foundation::UUID(), host, realm});
    TALVO_WAIT_UNTIL(sheet->get_mapped());
    EXPECT_TRUE(inSheet("authentication.websiteCaption")) << host;
    EXPECT_TRUE(inSheet("authentication.host")) << host;
    EXPECT_EQ(std::string(namedWidget<Gtk::Label>(*sheet, "authentication.host").get_text()), host);
    EXPECT_FALSE(inSheet("authentication.realmCaption")) << host;
    EXPECT_FALSE(inSheet("authentication.realm")) << host;
  }
}

TEST_F(SheetTest, ReturnMovesFromNameToPasswordAndSubmitsTextsExactlyAsTyped) {
  show({foundation::UUID(), "intranet.example", "Staff"});
  TALVO_WAIT_UNTIL(sheet->focusedField() == Field::username);

  // Return in the user name with both fields empty: focus moves, nothing is sent.
  g_signal_emit_by_name(namedWidget<Gtk::Entry>(*sheet, "authentication.username").gobj(), "activate");
  // Return in the name field acts as a step forward, so a name without a password is not sent by
  // accident.
  TALVO_WAIT_UNTIL(sheet->focusedField() == Field::password);
  EXPECT_TRUE(submits.empty());

  // Return in the password field with both empty sends two empty strings.
  g_signal_emit_by_name(namedWidget<Gtk::Entry>(*sheet, "authentication.password").gobj(), "activate");
  ASSERT_EQ(submits.size(), 1u);
  EXPECT_EQ(submits[0], (std::pair<std::string, std::string>{"", ""}));

  // Confirm stays enabled and sends padded names and passwords unchanged; the
  // sheet keeps its texts until its owner removes it.
  EXPECT_TRUE(namedButton(*sheet, "authentication.confirm").get_sensitive());
  namedWidget<Gtk::Entry>(*sheet, "authentication.username").set_text(" ada ");
  namedWidget<Gtk::Entry>(*sheet, "authentication.password").set_text("p\u00E4ss word ");
  g_signal_emit_by_name(namedButton(*sheet, "authentication.confirm").gobj(), "clicked");
  EXPECT_TRUE(activateShortcut(*sheet, "Return")); // the window's default-action key
  // One submit came from the password field, one from the Confirm button and one from the Return
  // shortcut. The last two must carry the same texts, with padding and accents untouched.
  ASSERT_EQ(submits.size(), 3u);
  EXPECT_EQ(submits[1], (std::pair<std::string, std::string>{" ada ", "p\u00E4ss word "}));
  EXPECT_EQ(submits[2], submits[1]);
  EXPECT_EQ(namedWidget<Gtk::Entry>(*sheet, "authentication.username").get_text(), " ada ");
  EXPECT_EQ(cancels, 0);
}

TEST_F(SheetTest, CancelButtonAndEscapeEachCancelOnce) {
  show({foundation::UUID(), "intranet.example", std::nullopt});
  namedWidget<Gtk::Entry>(*sheet, "authentication.username").set_text("ada");
  g_signal_emit_by_name(namedButton(*sheet, "authentication.cancel").gobj(), "clicked");
  EXPECT_EQ(cancels, 1);
  // The same sheet takes this second cancel because nobody removed it after the first. Cancelling
  // does not clear the name either.
  EXPECT_TRUE(activateShortcut(*sheet, "Escape"));
  EXPECT_EQ(cancels, 2);
  EXPECT_TRUE(submits.empty());
  EXPECT_EQ(namedWidget<Gtk::Entry>(*sheet, "authentication.username").get_text(), "ada");
}

TEST_F(SheetTest, ANewRequestGetsAFreshSheetWithEmptyFieldsAndFocusOnTheName) {
  show({foundation::UUID(), "intranet.example", "Staff"});
  TALVO_WAIT_UNTIL(sheet->focusedField() == Field::username);
  namedWidget<Gtk::Entry>(*sheet, "authentication.username").set_text("ada");
  namedWidget<Gtk::Entry>(*sheet, "authentication.password").set_text("wrong");
  // The focus is moved away from the name first, so that finding it there at the end is the new
  // sheet's doing.
  namedWidget<Gtk::Entry>(*sheet, "authentication.password").grab_focus();
  TALVO_WAIT_UNTIL(sheet->focusedField() == Field::password);

  const nembra::WebHTTPAuthenticationRequest next{foundation::UUID(), "intranet.example", "Staff"};
  show(next);
  // show() received its own copy, so this compares the sheet's stored request, id included, with
  // the original.
  EXPECT_EQ(sheet->request(), next);
  EXPECT_EQ(namedWidget<Gtk::Entry>(*sheet, "authentication.username").get_text(), "");
  EXPECT_EQ(namedWidget<Gtk::Entry>(*sheet, "authentication.password").get_text(), "");
  TALVO_WAIT_UNTIL(sheet->focusedField() == Field::username);
}

TEST_F(SheetTest, ThePasswordIsWipedWhenTheSheetGoes) {
  show({foundation::UUID(), "intranet.example", std::nullopt});
  namedWidget<Gtk::Entry>(*sheet, "authentication.password").set_text("secret");
  // This extra reference keeps the buffer alive after the entry is gone, so its content can still
  // be read.
  Glib::RefPtr<Gtk::EntryBuffer> buffer = namedWidget<Gtk::Entry>(*sheet, "authentication.password").get_buffer();
  window->unset_child();
  sheet.reset();
  // Had the sheet merely released its widgets, the buffer held here would still say "secret".
  EXPECT_EQ(buffer->get_text(), "");
}

TEST_F(SheetTest, TheCardIsCentredAtMost460WideAndScrollsOnlyWhenTooLow) {
  const struct {
    int width, height;
    int cardWidth;
    bool scrolls;
  } cases[] = {
      {1000, 800, 460, false},
      {300, 700, 268, false},
      {700, 150, 460, true},
  };
  for (const auto& item : cases) {
    if (window) window->unset_child();
    // A fresh window for every case, because show() applies the size only to a window it creates.
    window.reset();
    show({foundation::UUID(), "intranet.example", "Staff"}, item.width, item.height);
    // Before the first layout the widths are zero, so measuring has to wait until the sheet has
    // the window's width and the card has one of its own.
    TALVO_WAIT_UNTIL(sheet->get_width() == item.width &&
                     namedWidget<Gtk::Widget>(*sheet, "authentication.card").get_width() > 0);
    const graphene_rect_t card = bounds(namedWidget<Gtk::Widget>(*sheet, "authentication.card"));
    EXPECT_EQ(card.size.width, item.cardWidth) << item.width << "x" << item.height;
    // For 1000 wide the card starts at (1000 - 460) / 2 = 270, for 300 wide at 16. One pixel of
    // tolerance allows for rounding.
    EXPECT_NEAR(card.origin.x, (item.width - item.cardWidth) / 2.0, 1.0) << item.width << "x" << item.height;
    EXPECT_EQ(sheet->isCardScrollable(), item.scrolls) << item.width << "x" << item.height;
    if (!item.scrolls) {
      // Centred: equal room above and below the card.
      EXPECT_NEAR(card.origin.y, item.height - card.origin.y - card.size.height, 1.0) << item.width << "x" << item.height;
    }
  }
}

// A widget as drawn (its border box) rendered to memory; BGRA bytes per pixel.
struct RenderedCard {
  int width = 0, height = 0;
  std::vector<guchar> pixels;
  // The point must lie inside the image. With a width of 460, x = 10 and y = 5 start at byte (5 *
  // 460 + 10) * 4 = 9240. Blue comes first in memory, hence the reversed indices; this order holds
  // on little-endian machines. GTK delivers colours premultiplied by alpha, so they read true only
  // for opaque pixels.
  palvik::Rgba at(int x, int y) const {
    const guchar* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    return palvik::Rgba{p[2], p[1], p[0], p[3] / 255.0};
  }
};

RenderedCard render(Gtk::Widget& widget) {
  GdkPaintable* paintable = gtk_widget_paintable_new(widget.gobj());
  GtkSnapshot* snapshot = gtk_snapshot_new();
  gdk_paintable_snapshot(paintable, snapshot, gdk_paintable_get_intrinsic_width(paintable),
                         gdk_paintable_get_intrinsic_height(paintable));
  // This call consumes the snapshot, which is why it is not released with the other objects below.
  GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
  graphene_rect_t bounds{};
  // The image covers the bounds of what was drawn, so pixel column 0 is the left edge of the
  // card's outline.
  gsk_render_node_get_bounds(node, &bounds);
  // The renderer belongs to the window, so the widget must be in a realized one, and the renderer
  // is borrowed and not released here.
  GskRenderer* renderer = gtk_native_get_renderer(gtk_widget_get_native(widget.gobj()));
  GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &bounds);
  RenderedCard card{gdk_texture_get_width(texture), gdk_texture_get_height(texture), {}};
  card.pixels.resize(static_cast<std::size_t>(card.width) * card.height * 4);
  // The row length is exactly width * 4 bytes without padding, which is what at() relies on.
  gdk_texture_download(texture, card.pixels.data(), static_cast<gsize>(card.width) * 4);
  g_object_unref(texture);
  gsk_render_node_unref(node);
  g_object_unref(paintable);
  return card;
}

TEST_F(SheetTest, TheCardIsWhiteByDayAndBlackAtNightWithATextColouredBorder) {
  show({foundation::UUID(), "intranet.example", "Staff"});
  TALVO_WAIT_UNTIL(namedWidget<Gtk::Widget>(*sheet, "authentication.card").get_width() > 0);
  // Both schemes are set on the same sheet, so this also covers switching while it is on show.
  for (const auto scheme : {palvik::ColorScheme::light, palvik::ColorScheme::dark}) {
    sheet->setColorScheme(scheme);
    const palvik::Rgba background = scheme == palvik::ColorScheme::dark ? palvik::Rgba{0, 0, 0} : palvik::Rgba{255, 255, 255};
    RenderedCard card;
    // The new colours show from the next frame on.
    EXPECT_TRUE(testsupport::spinUntil([&] {
      card = render(namedWidget<Gtk::Widget>(*sheet, "authentication.card"));
      return card.width > 20 && card.at(10, card.height / 2) == background; // inside the padding
    })) << (card.width > 20 ? card.at(10, card.height / 2).css() : "nothing drawn");
    // The wait above only records a failure and goes on. This stops the test before it reads a
    // pixel from an image that may be empty.
    ASSERT_GT(card.width, 20);
    // Half way down keeps clear of the corners, so column 0 is border and nothing else.
    EXPECT_EQ(card.at(0, card.height / 2).css(), TalvoPalette::text.resolved(scheme).css()); // the border
  }
}

TEST_F(SheetTest, TitleAndFieldsGrowWithTheDesktopTextSize) {
  auto settings = Gtk::Settings::get_default();
  // The setting is shared by the whole process, so the old value is kept and put back at the end
  // for later tests.
  const int standard = settings->property_gtk_xft_dpi().get_value();
  // GTK stores this as dots per inch times 1024, so 96 * 1024 is normal size. At one and a half
  // times that, the title size 24 becomes 36 and the field height 56 becomes 84.
  settings->property_gtk_xft_dpi().set_value(static_cast<int>(96 * 1024 * 1.5));
  show({foundation::UUID(), "intranet.example", std::nullopt});
  EXPECT_EQ(sheet->metrics(), (HTTPAuthenticationMetrics{36, 84}));
  TALVO_WAIT_UNTIL(namedWidget<Gtk::Entry>(*sheet, "authentication.username").get_height() > 0);
  EXPECT_GE(bounds(namedWidget<Gtk::Entry>(*sheet, "authentication.username")).size.height, 84);
  EXPECT_GE(bounds(namedWidget<Gtk::Entry>(*sheet, "authentication.password")).size.height, 84);

  settings->property_gtk_xft_dpi().set_value(96 * 1024);
  // The metrics of a sheet already on show follow the setting at once, with no new sheet and no
  // wait for a frame.
  EXPECT_EQ(sheet->metrics(), (HTTPAuthenticationMetrics{24, 56}));
  settings->property_gtk_xft_dpi().set_value(standard);
}

} // namespace
