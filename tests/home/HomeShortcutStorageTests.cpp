#include <gtest/gtest.h>

#include "home/HomeShortcutCatalog.h"
#include "home/HomeShortcutStorage.h"

namespace {

using Storage = HomeShortcutStorage;
using Catalog = HomeShortcutCatalog;

HomeShortcut custom(std::string title, std::string input, std::uint64_t color = HomeShortcut::addedColorHex) {
  return {std::move(title), std::move(input), color, true};
}

} // namespace

TEST(HomeShortcutKeys, AddressAndHostKeys) {
  struct Case {
    const char* address;
    std::optional<std::string> addressKey;
  };
  const Case cases[] = {
      {"HTTPS://WWW.Example.COM/", "https://example.com"},
      {"  https://www.example.com/path/?q=1#top \n", "https://example.com/path/?q=1"},
      {"https://user:secret@example.com/a", "https://example.com/a"},
      {"http://example.com:8080/a/", "http://example.com:8080/a"},
      {"https://example.com/?", "https://example.com/?"},
      {"https://www.www.example.com", "https://www.example.com"},
      {"ftp://example.com/file", std::nullopt},
      {"example.com", std::nullopt},
      {"https:///path", std::nullopt},
      {"https://exa mple.com", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Catalog::addressKey(c.address), c.addressKey) << c.address;
  // Http and https are different pages; fragments and a trailing "/" are not.
  EXPECT_NE(Catalog::addressKey("http://example.com"), Catalog::addressKey("https://example.com"));
  EXPECT_EQ(Catalog::addressKey("https://example.com/a#x"), Catalog::addressKey("https://EXAMPLE.com/a/"));

  EXPECT_EQ(Catalog::hostKey("https://WWW.Example.com/x"), "example.com");
  EXPECT_EQ(Catalog::hostKey("ftp://www.files.org"), "files.org");
  EXPECT_EQ(Catalog::hostKey("no host here"), std::nullopt);
  // Lower-casing ignores the process locale: a dotless "I" never appears.
  EXPECT_EQ(Catalog::hostKey("https://WIKI.example"), "wiki.example");
}

TEST(HomeShortcutKeys, Monogram) {
  struct Case {
    const char* title;
    const char* monogram;
  };
  const Case cases[] = {
      {"  apple  ", "a"},
      {"Zebra", "Z"},
      {"知乎日报", "知乎"},
      {"", ""},
      {" \u3000 ", ""},
      {"é tude", "é "},
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467 family", "\U0001F468\u200D\U0001F469\u200D\U0001F467 "},
      {"e\u0301cole", "e\u0301c"}};
  for (const auto& c : cases)
    EXPECT_EQ((HomeShortcut{c.title, "https://a.example", 0, true}.monogram()), c.monogram) << c.title;
}

TEST(HomeShortcutStorage, DecodingIsAllOrNothing) {
  const std::string good = R"([{"title":"A","input":"https:\/\/a.example","colorHex":5993694,"isCustom":true}])";
  ASSERT_EQ(Storage::decodeShortcuts(good), (std::vector<HomeShortcut>{custom("A", "https://a.example")}));
  const char* empty[] = {
      "",
      "[]",
      "[{}]",
      "{not json",
      "{\"title\":\"A\"}",
      // One bad element empties the whole list.
      R"([{"title":"A","input":"https://a.example","colorHex":1,"isCustom":true},
          {"title":"B","input":"https://b.example","colorHex":-1,"isCustom":true}])",
      R"([{"title":"A","input":"https://a.example","colorHex":1,"isCustom":true},
          {"title":"B","input":"https://b.example","colorHex":1}])",
      R"([{"title":"A","input":"https://a.example","colorHex":1.5,"isCustom":true}])",
      R"([{"title":1,"input":"https://a.example","colorHex":1,"isCustom":true}])",
      R"([{"title":"A","input":"https://a.example","colorHex":1,"isCustom":"yes"}])",
  };
  for (const char* text : empty) EXPECT_TRUE(Storage::decodeShortcuts(text).empty()) << text;

  EXPECT_EQ(Storage::decodeHiddenKeys(R"(["HTTPS://WWW.Example.com/", "ftp://x.example", "https://b.example/p"])"),
            (std::set<std::string>{"https://example.com", "https://b.example/p"}));
  EXPECT_TRUE(Storage::decodeHiddenKeys(R"(["https://a.example", 3])").empty());
  EXPECT_TRUE(Storage::decodeHiddenKeys("nope").empty());
}

TEST(HomeShortcutStorage, EncodedTextsReadBack) {
  const std::vector<HomeShortcut> list{custom("Ä \"quoted\"", "https://a.example/x?y=1", 0xFFFFFF),
                                       {"B", "http://b.example", 0, false}};
  const auto text = Storage::encodeShortcuts(list);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find(R"(https:\/\/a.example\/x?y=1)"), std::string::npos);
  EXPECT_EQ(text->find('\n'), std::string::npos);
  EXPECT_EQ(Storage::decodeShortcuts(*text), list);

  const auto hidden = Storage::encodeHiddenKeys({"https://z.example", "https://a.example"});
  EXPECT_EQ(hidden, R"(["https:\/\/a.example","https:\/\/z.example"])");
  EXPECT_EQ(Storage::decodeHiddenKeys(*hidden), (std::set<std::string>{"https://a.example", "https://z.example"}));
  // Text that is not UTF-8 cannot be encoded; the caller keeps what it stored.
  EXPECT_FALSE(Storage::encodeShortcuts({custom("\xff\xfe", "https://a.example")}));
}

TEST(HomeShortcutStorage, AddUpdateRemove) {
  // The same page written with "www." and a trailing "/" replaces the old entry, at the front.
  std::vector<HomeShortcut> list{custom("Other", "https://other.example"), custom("Old", "https://a.example/page", 7)};
  auto next = Storage::adding("New", "https://www.a.example/page/", list, {"https://a.example/page"});
  EXPECT_EQ(next.custom, (std::vector<HomeShortcut>{custom("New", "https://www.a.example/page/"),
                                                    custom("Other", "https://other.example")}));
  EXPECT_TRUE(next.hidden.empty());

  std::vector<HomeShortcut> full;
  for (int i = 0; i < 24; ++i) full.push_back(custom("S", "https://s" + std::to_string(i) + ".example"));
  next = Storage::adding("N", "https://n.example", full, {});
  ASSERT_EQ(next.custom.size(), 24u);
  EXPECT_EQ(next.custom.front().input, "https://n.example");
  EXPECT_EQ(next.custom.back().input, "https://s22.example");

  // Moving to another site hides the old one; a title-only edit leaves it shown; the colour stays.
  const auto edited = custom("A", "https://a.example", 0x123456);
  next = Storage::updating(edited, "B", "https://b.example", {edited}, {"https://b.example"});
  EXPECT_EQ(next.custom, (std::vector<HomeShortcut>{custom("B", "https://b.example", 0x123456)}));
  EXPECT_EQ(next.hidden, (std::set<std::string>{"https://a.example"}));
  next = Storage::updating(edited, "A2", "https://www.a.example/", {edited}, {});
  EXPECT_TRUE(next.hidden.empty());
  EXPECT_EQ(next.custom.size(), 1u);

  // Removing a site from history only hides it.
  next = Storage::removing({"H", "https://h.example/", 0, false}, list, {});
  EXPECT_EQ(next.custom, list);
  EXPECT_EQ(next.hidden, (std::set<std::string>{"https://h.example"}));
  next = Storage::removing(list[1], list, {});
  EXPECT_EQ(next.custom, (std::vector<HomeShortcut>{list[0]}));

  // Addresses without a key change nothing.
  for (const char* bad : {"ftp://a.example", "a.example", "https://"}) {
    EXPECT_EQ(Storage::adding("X", bad, list, {"k"}), (Storage::Lists{list, {"k"}})) << bad;
    EXPECT_EQ(Storage::updating(list[0], "X", bad, list, {"k"}), (Storage::Lists{list, {"k"}})) << bad;
    EXPECT_EQ(Storage::removing(custom("X", bad), list, {"k"}), (Storage::Lists{list, {"k"}})) << bad;
  }
}
