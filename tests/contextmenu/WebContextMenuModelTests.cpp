/*
 * Checks the parts of the context menu that need no window. Actions are followed from the kind of
 * element to the rows it offers, and between the enum, its raw name and its title key. The other
 * tests cover the height of a row, the text handed to sharing, and the addresses: image data URLs
 * turned into bytes, the reverse search URL, scanned text read as an address, and fresh temporary
 * file names.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include <glib.h>

#include "language/AppLanguage.h"
#include "web/contextmenu/ContextMenuAddresses.h"
#include "web/contextmenu/WebContextMenuAction.h"
#include "web/contextmenu/WebContextMenuLayout.h"
#include "web/contextmenu/WebContextMenuPresentation.h"

namespace {

using Action = WebContextMenuAction;
using Kind = nembra::WebPageContextElement::Kind;

// The address must be one that parses. The image address stays empty, so a test that wants one
// sets it afterwards.
nembra::WebPageContextElement element(Kind kind, const std::string& address, std::string text = {}) {
  return {kind, foundation::URL::parse(address).value(), std::nullopt, std::move(text)};
}

TEST(WebContextMenuAction, RowsDependOnTheKindAlone) {
  const std::vector<Action> linkRows{Action::openInTab, Action::copyLinkText, Action::copyLink, Action::share};
  const std::vector<Action> imageRows{Action::viewImage, Action::saveImage, Action::searchImage};
  struct Case {
    Kind kind;
    std::vector<Action> rows;
  };
  // A linked image offers the link rows first and the image rows after them, seven in all.
  auto linkedImageRows = linkRows;
  linkedImageRows.insert(linkedImageRows.end(), imageRows.begin(), imageRows.end());
  for (const auto& c :
       {Case{Kind::link, linkRows}, Case{Kind::image, imageRows}, Case{Kind::linkedImage, linkedImageRows}}) {
    auto shown = element(c.kind, "https://a.example/x.png", "text");
    if (c.kind == Kind::linkedImage) shown.imageURL = foundation::URL::parse("https://a.example/y.png");
    EXPECT_EQ(webContextMenuRows(shown), c.rows) << static_cast<int>(c.kind);
  }
  // Neither list offers the QR action.
  for (Kind kind : {Kind::link, Kind::image, Kind::linkedImage}) {
    const auto rows = webContextMenuRows(element(kind, "https://a.example/"));
    EXPECT_EQ(std::count(rows.begin(), rows.end(), Action::scanQRCode), 0);
  }
}

TEST(WebContextMenuAction, RawValuesRoundTripAndTitleKeysHaveTexts) {
  // The order counts too: each name is compared with the action at the same index of
  // allWebContextMenuActions().
  const std::vector<std::string> expected{"openInTab", "copyLinkText", "copyLink",    "share",
                                          "viewImage", "saveImage",    "searchImage", "scanQRCode"};
  ASSERT_EQ(allWebContextMenuActions().size(), expected.size());
  for (std::size_t index = 0; index < expected.size(); ++index) {
    const Action action = allWebContextMenuActions()[index];
    EXPECT_EQ(toRaw(action), expected[index]);
    EXPECT_EQ(webContextMenuActionFromRaw(expected[index]), action);
    EXPECT_EQ(titleKey(action), "contextMenu." + expected[index]);
    EXPECT_TRUE(AppLanguage::hasEnglishText(titleKey(action))) << titleKey(action);
  }
  // Reading a raw name is exact: another case, a trailing space or the prefix of the title key
  // gives no action.
  for (const char* unknown : {"", "OpenInTab", "scanQrCode", "copyLink ", "contextMenu.share"}) {
    EXPECT_EQ(webContextMenuActionFromRaw(unknown), std::nullopt) << unknown;
  }
}

TEST(WebContextMenuLayout, RowMinimumHeightHasAFloorOf52) {
  struct Case {
    double size;
    double height;
  };
  // The expected heights fit 2.7 times the size with 52 as the floor: 19 gives 51.3 and is raised
  // to 52, 20 gives 54 and 30 gives 81.
  for (const auto& c : {Case{17, 52}, Case{19, 52}, Case{20, 54}, Case{30, 81}}) {
    EXPECT_DOUBLE_EQ(webcontextmenu::rowMinimumHeight(c.size), c.height) << c.size;
  }
}

TEST(ContextShareText, TextThenAddressOrTheAddressAlone) {
  EXPECT_EQ(contextShareText(element(Kind::link, "https://a.example/p?q=1", "Read more")),
            "Read more\nhttps://a.example/p?q=1");
  EXPECT_EQ(contextShareText(element(Kind::link, "https://a.example/p")), "https://a.example/p");
}

TEST(ImageDataURL, OnlyImagesWithAValidPayloadDecode) {
  struct Case {
    std::string url;
    std::optional<std::string> bytes;
  };
  // The lengths 8 and 6 are given because the bytes are binary: in the last case a plain C string
  // would end at the zero byte and lose the two bytes from there on.
  const std::vector<Case> cases{
      {"data:image/png;base64,iVBORw0KGgo=", std::string("\x89PNG\r\n\x1a\n", 8)},
      {"DATA:IMAGE/GIF;BASE64,R0lGODlh", std::string("GIF89a")},
      {"data:image/svg+xml,%3Csvg%20a%3D%22b%22%2F%3E", std::string("<svg a=\"b\"/>")},
      {"data:image/svg+xml;utf8,<svg>,</svg>", std::string("<svg>,</svg>")}, // only the first comma splits
      {"data:text/plain;base64,aGk=", std::nullopt},
      {"data:image/png;base64", std::nullopt},
      {"data:image/png;base64,aGk", std::nullopt},   // missing padding
      {"data:image/png;base64,a Gk=", std::nullopt}, // white space
      {"data:image/png;base64,a=Gk", std::nullopt},
      {"data:image/png,%ZZ", std::nullopt},
      {"data:image/png,%89PNG%00%FF", std::string("\x89PNG\0\xff", 6)}, // bytes, not text
  };
  for (const auto& c : cases) EXPECT_EQ(decodeImageDataURL(c.url), c.bytes) << c.url;
}

TEST(ContextMenuAddresses, ReverseSearchCarriesTheWholeImageAddress) {
  const auto image = foundation::URL::parse("https://img.example/p.png?x=1&y=a+b#top").value();
  // The characters that would end or change the parameter (=, &, + and #) must be escaped in it,
  // while :, / and ? stay as they are. Reading the query back gives one item with the full image
  // address, fragment included.
  const auto search = reverseImageSearchURL(image);
  ASSERT_TRUE(search);
  EXPECT_EQ(search->string(),
            "https://lens.google.com/uploadbyurl?url=https://img.example/p.png?x%3D1%26y%3Da%2Bb%23top");
  const auto items = search->queryItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].name, "url");
  EXPECT_EQ(items[0].value, image.string());
}

TEST(ContextMenuAddresses, ScannedTextBecomesAnAddress) {
  struct Case {
    std::string text;
    std::optional<std::string> address;
  };
  for (const auto& c : std::vector<Case>{{"example.com", "https://example.com"},
                                         {"https://a.b/x", "https://a.b/x"},
                                         {"mailto:me@a.example", "mailto:me@a.example"},
                                         {"example.com/a?b=c", "https://example.com/a?b=c"},
                                         {"hello world", std::nullopt}}) {
    const auto url = webURLFromScannedText(c.text);
    EXPECT_EQ(url ? std::optional(url->string()) : std::nullopt, c.address) << c.text;
  }
}

TEST(ContextMenuAddresses, TemporaryFilesAreFreshNamesInTheTemporaryFolder) {
  const auto first = temporaryFileURL("png");
  const auto second = temporaryFileURL("png");
  ASSERT_TRUE(first.filePath());
  const std::filesystem::path path = *first.filePath();
  EXPECT_EQ(path.parent_path(), std::filesystem::path(g_get_tmp_dir()));
  const std::string name = path.filename().string();
  EXPECT_TRUE(name.starts_with("Talvo-")) << name;
  EXPECT_TRUE(name.ends_with(".png")) << name;
  // Cuts off the 6 characters of Talvo- in front and the 4 of .png at the end, hence size minus
  // 10; what is left must be a UUID.
  EXPECT_TRUE(foundation::UUID::parse(name.substr(6, name.size() - 10))) << name;
  EXPECT_NE(first, second);
  // The call just makes up a name and creates no file.
  EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
