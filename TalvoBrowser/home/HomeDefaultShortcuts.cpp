// The default shortcuts by language: each site's https home page.
#include "foundation/AsciiText.h"
#include "home/HomeShortcutCatalog.h"

namespace {

// A table row made of plain literals, so the lists can be constexpr; shortcutsOf turns rows into
// the catalog's own type.
struct DefaultSite {
  const char* title;
  const char* address;
  std::uint64_t colorHex;
};

// The fallback for every language without a list of its own, and for no language at all.
constexpr DefaultSite globalSites[] = {
    {"Google", "https://www.google.com/", 0x4285F4},
    {"YouTube", "https://www.youtube.com/", 0xFF0033},
    {"Wikipedia", "https://www.wikipedia.org/", 0x59636E},
    {"Reddit", "https://www.reddit.com/", 0xFF4500},
    {"Amazon", "https://www.amazon.com/", 0x232F3E},
    {"Facebook", "https://www.facebook.com/", 0x1877F2},
    {"X", "https://x.com/", 0x111111},
    {"Instagram", "https://www.instagram.com/", 0xC13584},
};

// Order matters in these tables: shortcuts come out in the order written here.
constexpr DefaultSite chineseSites[] = {
    {"百度", "https://www.baidu.com/", 0x315EFB},   {"哔哩哔哩", "https://www.bilibili.com/", 0xFB7299},
    {"知乎", "https://www.zhihu.com/", 0x1772F6},   {"微博", "https://weibo.com/", 0xE44A3A},
    {"淘宝", "https://www.taobao.com/", 0xFF5000},  {"京东", "https://www.jd.com/", 0xE1251B},
    {"头条", "https://www.toutiao.com/", 0xF04142}, {"百度贴吧", "https://tieba.baidu.com/", 0x4D8BF5},
};

// Sites with a national address use it here, so the same title can lead elsewhere than in the
// global list.
constexpr DefaultSite japaneseSites[] = {
    {"Google", "https://www.google.co.jp/", 0x4285F4},   {"Yahoo! JAPAN", "https://www.yahoo.co.jp/", 0xFF0033},
    {"YouTube", "https://www.youtube.com/", 0xFF0033},   {"X", "https://x.com/", 0x111111},
    {"Amazon", "https://www.amazon.co.jp/", 0x232F3E},   {"Wikipedia", "https://ja.wikipedia.org/", 0x59636E},
    {"Rakuten", "https://www.rakuten.co.jp/", 0xBF0000}, {"note", "https://note.com/", 0x41C9B4},
};

constexpr DefaultSite koreanSites[] = {
    {"Google", "https://www.google.co.kr/", 0x4285F4},
    {"Naver", "https://www.naver.com/", 0x03C75A},
    {"Daum", "https://www.daum.net/", 0x4267B2},
    {"YouTube", "https://www.youtube.com/", 0xFF0033},
    {"Coupang", "https://www.coupang.com/", 0x346AFF},
    {"Wikipedia", "https://ko.wikipedia.org/", 0x59636E},
    {"X", "https://x.com/", 0x111111},
    {"Instagram", "https://www.instagram.com/", 0xC13584},
};

// The array's length is deduced from the argument, so a table can grow or shrink without a count
// to keep in step.
template <std::size_t count>
std::vector<HomeShortcut> shortcutsOf(const DefaultSite (&sites)[count]) {
  std::vector<HomeShortcut> list;
  list.reserve(count);
  for (const auto& site : sites) list.push_back({site.title, site.address, site.colorHex, false});
  return list;
}

} // namespace

// Matches the bare language code in any letter case: "ZH" gives the Chinese list, while "zh-Hans"
// matches nothing and gets the global one. Each call returns a new list that the caller may
// change.
std::vector<HomeShortcut> HomeShortcutCatalog::defaultShortcuts(std::optional<std::string_view> languageCode) {
  const std::string code = languageCode ? foundation::asciiLowercased(*languageCode) : std::string();
  if (code == "zh") return shortcutsOf(chineseSites);
  if (code == "ja") return shortcutsOf(japaneseSites);
  if (code == "ko") return shortcutsOf(koreanSites);
  return shortcutsOf(globalSites);
}
