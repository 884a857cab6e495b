/*
 * Feeds navigation attempts and answers to a redirect manager and checks the pending request, the
 * rules read back from disk and the links passed to the opener callback. Most tests work through
 * Fixture, whose temporary folder carries saved rules from one manager to the next. An attempt
 * enters through handleExternalNavigation and, unless it is blocked, becomes the one pending
 * request; later attempts are dropped until that request is answered or cleared. Expected counts
 * therefore depend on the exact order of calls within a test.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ledrum/ExternalRedirectRuleStore.h"
#include "support/TempTalvoHome.h"
#include "web/redirect/ExternalRedirectManager.h"

namespace {

using foundation::URL;
using ostrel::ExternalRedirectRule;
using ostrel::ExternalRedirectRuleState;

// Takes the parse result unchecked, so it is meant for text known to parse. Relative text such as
// "relative/path" counts as that too.
URL url(std::string_view text) { return URL::parse(text).value(); }

// A manager over a store in a temporary folder; the desktop is never asked.
struct Fixture {
  // Declared before the manager, so it is destroyed after it: the manager never outlives its
  // folder or the members its callbacks write to.
  testsupport::TempFolder folder;
  std::vector<std::string> opened;
  // What the fake opener reports back. It is read at each call, so a test can change it after the
  // manager was made.
  bool openerAccepts = true;
  int pendingChanges = 0;
  std::unique_ptr<ExternalRedirectManager> manager;

  Fixture() { recreate(); }

  // Builds a new manager on the same folder, so it knows only what was saved. The recorded links
  // and the change count are kept, not reset.
  void recreate() {
    manager = std::make_unique<ExternalRedirectManager>(
        ledrum::ExternalRedirectRuleStore(folder.path()),
        [this](const std::string& uri, std::function<void(bool)> done) {
          // Records the link and answers at once, inside the call, so tests can check the result
          // without running a main loop.
          opened.push_back(uri);
          done(openerAccepts);
        });
    // The signal belongs to the manager, so each new manager has to be connected again.
    manager->pendingRequestChanged.connect([this] { ++pendingChanges; });
  }

  // Loads through a store of its own and so reports what is on disk, not what the manager holds in
  // memory.
  ExternalRedirectRuleState saved() const { return ledrum::ExternalRedirectRuleStore(folder.path()).load(); }

  // One attempt that gets answered with "dismiss"; returns the request shown.
  std::optional<ExternalRedirectRequest> attempt(std::string_view target, std::optional<std::string_view> source,
                                                 bool isPrivate = false) {
    std::optional<URL> sourceURL;
    if (source) sourceURL = url(*source);
    manager->handleExternalNavigation(url(target), sourceURL, isPrivate);
    // Copied before the dismissal clears it. A blocked attempt leaves nothing pending, and the
    // result is then empty.
    auto shown = manager->pendingRequest();
    // Without a named request this clears whatever is pending; otherwise the next attempt would be
    // dropped uncounted.
    manager->dismiss(std::nullopt);
    return shown;
  }
};

TEST(ExternalRedirectManager, StandardAttemptsAreCountedSavedAndPutToTheUser) {
  Fixture f;
  // Taken before the attempt, so the rule's time can be checked as "not earlier" without knowing
  // the exact moment.
  const auto start = foundation::Date::now();
  f.manager->handleExternalNavigation(url("weixin://dl/chat"), url("https://Shop.Example/cart"), false);
  const auto first = f.manager->pendingRequest();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->sourceDomain, "shop.example");
  EXPECT_EQ(first->targetURL, url("weixin://dl/chat"));
  EXPECT_EQ(first->attemptCount, 1);
  EXPECT_FALSE(first->isPrivate);
  EXPECT_EQ(f.pendingChanges, 1);
  ASSERT_EQ(f.saved().rules.size(), 1u);
  EXPECT_EQ(f.saved().rules[0].attemptCount, 1);
  // A rule made by counting stores an explicit false here, not an empty optional.
  EXPECT_EQ(f.saved().rules[0].allowsWhileGlobalBlocking, std::optional<bool>(false));
  EXPECT_GE(f.saved().rules[0].updatedAt, start);

  // While the prompt shows, any further attempt is dropped without counting.
  f.manager->handleExternalNavigation(url("tel:123"), url("https://other.example/"), false);
  // This one is private and from the same site, the one before standard and from another site:
  // neither gets past the open prompt.
  f.manager->handleExternalNavigation(url("weixin://again"), url("https://shop.example/"), true);
  EXPECT_EQ(f.manager->pendingRequest(), first);
  EXPECT_EQ(f.saved().rules.size(), 1u);
  // Dropped attempts do not emit the change signal either.
  EXPECT_EQ(f.pendingChanges, 1);

  f.manager->dismiss(first);
  EXPECT_FALSE(f.manager->pendingRequest());
  // Dismissing keeps the count: the first attempt was 1, so this one is 2.
  EXPECT_EQ(f.attempt("weixin://x", "https://shop.example/")->attemptCount, 2);
  const auto third = f.attempt("weixin://x", "https://shop.example/");
  EXPECT_EQ(third->attemptCount, 3);
  EXPECT_NE(third->id, first->id);

  // Another window made later sees the saved count.
  f.recreate();
  EXPECT_EQ(f.attempt("weixin://x", "https://shop.example/")->attemptCount, 4);
}

TEST(ExternalRedirectManager, AnswersActOnlyOnThePendingRequest) {
  Fixture f;
  // Counted as 1 and dismissed, so the next attempt is number 2, one short of what blocking needs.
  f.attempt("mailto:x", "https://a.example/");
  f.manager->handleExternalNavigation(url("mailto:a@b.example"), url("https://a.example/"), false);
  auto request = *f.manager->pendingRequest();
  ASSERT_EQ(request.attemptCount, 2);

  auto stale = request;
  // Everything but the id still matches, which shows that the id decides whether an answer belongs
  // to the prompt.
  stale.id = foundation::UUID::random();
  EXPECT_EQ(f.manager->allow(stale), std::nullopt);
  f.manager->dismiss(stale);
  EXPECT_EQ(f.manager->pendingRequest(), request);

  // Blocking needs a third attempt; before that the prompt stays.
  f.manager->alwaysBlock(request);
  EXPECT_EQ(f.manager->pendingRequest(), request);
  EXPECT_EQ(f.manager->allow(request), url("mailto:a@b.example"));
  EXPECT_FALSE(f.manager->pendingRequest());
  // The first allow used up the prompt, so the same request is now stale and gives no address.
  EXPECT_EQ(f.manager->allow(request), std::nullopt);

  // Allowing does not reset the count: after 1 and 2 this attempt is 3, and blocking becomes
  // possible.
  f.manager->handleExternalNavigation(url("mailto:y"), url("https://a.example/"), false);
  request = *f.manager->pendingRequest();
  ASSERT_EQ(request.attemptCount, 3);
  f.manager->alwaysBlock(request);
  EXPECT_FALSE(f.manager->pendingRequest());
  EXPECT_TRUE(f.manager->isBlocked("a.example"));
  ASSERT_EQ(f.saved().rules.size(), 1u);
  EXPECT_TRUE(f.saved().rules[0].isBlocked);
  EXPECT_EQ(f.saved().rules[0].attemptCount, 3);

  // From now on the site's attempts vanish, in private tabs as well.
  EXPECT_FALSE(f.attempt("mailto:z", "https://a.example/"));
  EXPECT_FALSE(f.attempt("mailto:z", "https://a.example/", true));
  // The two blocked attempts were not counted, so the value is still the 3 from before the block.
  EXPECT_EQ(f.saved().rules[0].attemptCount, 3);
}

TEST(ExternalRedirectManager, PrivateAttemptsAreCountedApartAndNeverSaved) {
  Fixture f;
  f.attempt("zoommtg://join", "https://meet.example/");
  const auto before = f.saved();
  // The site already has a standard count of 1, yet the private count starts at 1 and reaches 3 on
  // its own.
  for (std::int64_t expected = 1; expected <= 3; ++expected) {
    const auto request = f.attempt("zoommtg://join", "https://meet.example/", true);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->attemptCount, expected);
    EXPECT_TRUE(request->isPrivate);
  }
  EXPECT_EQ(f.saved(), before);
  EXPECT_EQ(f.manager->state(), before);

  // The end of private browsing clears a private prompt, not a standard one.
  f.manager->handleExternalNavigation(url("zoommtg://join"), url("https://meet.example/"), true);
  // Drops the private counts along with the prompt: four private attempts were made so far, but
  // the next one is 1 again, not 5.
  f.manager->endPrivateSession();
  EXPECT_FALSE(f.manager->pendingRequest());
  EXPECT_EQ(f.attempt("zoommtg://join", "https://meet.example/", true)->attemptCount, 1);

  f.manager->handleExternalNavigation(url("zoommtg://join"), url("https://meet.example/"), false);
  f.manager->endPrivateSession();
  ASSERT_TRUE(f.manager->pendingRequest());
  // One standard attempt at the start plus this one gives 2; the private ones in between add
  // nothing.
  EXPECT_EQ(f.manager->pendingRequest()->attemptCount, 2);
}

TEST(ExternalRedirectManager, AttemptsAreKeyedBySourceHostThenTargetHostThenScheme) {
  struct Case {
    const char* target;
    // Empty means no source page at all, which differs from "about:blank", a source that has a
    // scheme but no host.
    std::optional<const char*> source;
    const char* key;
  };
  const Case cases[] = {
      {"myapp://open/item", "https://News.Example.COM./a", "news.example.com"},
      {"https://other.example/x", "https://src.example/", "src.example"},
      {"myapp://Target.Example/path", std::nullopt, "target.example"},
      {"myapp://Target.Example/path", "about:blank", "target.example"},
      {"mailto:someone@example.com", "about:blank", "about"},
      {"mailto:someone@example.com", std::nullopt, "mailto"},
      {"TEL:+123", std::nullopt, "tel"},
      {"relative/path", std::nullopt, "未知来源"},
  };
  for (const auto& c : cases) {
    Fixture f;
    const auto request = f.attempt(c.target, c.source ? std::optional<std::string_view>(*c.source) : std::nullopt);
    ASSERT_TRUE(request) << c.target;
    EXPECT_EQ(request->sourceDomain, c.key) << c.target;
  }

  // Hosts that differ in case or surrounding dots are one site.
  Fixture f;
  f.attempt("myapp://x", "https://Example.COM/");
  EXPECT_EQ(f.attempt("myapp://x", "https://example.com./")->attemptCount, 2);
  EXPECT_EQ(f.attempt("myapp://x", "https://.example.com/")->attemptCount, 3);
  // The same clean-up applies to names passed in directly: spaces, line breaks and dots at both
  // ends go and case is folded. The result is "example.com", so the existing rule is changed and
  // no second one appears.
  f.manager->setBlocked(true, " \n..EXAMPLE.com.. \t");
  EXPECT_TRUE(f.manager->isBlocked("example.com"));
  EXPECT_EQ(f.manager->state().rules.size(), 1u);
  // A key that normalises to nothing is ignored.
  f.manager->setBlocked(true, " ... ");
  EXPECT_EQ(f.manager->state().rules.size(), 1u);
}

TEST(ExternalRedirectManager, GlobalSwitchAndSiteExceptions) {
  Fixture f;
  // Sets up one site with a block of its own and one that was merely counted, to compare how the
  // switch treats each.
  f.manager->setBlocked(true, "blocked.example");
  f.attempt("app://x", "https://counted.example/");
  f.manager->setBlocksAllSites(true);
  EXPECT_TRUE(f.manager->blocksAllSites());
  EXPECT_FALSE(f.attempt("app://x", "https://new.example/"));
  EXPECT_FALSE(f.attempt("app://x", "https://counted.example/"));

  // Unblocking one site under the switch makes an exception rule.
  f.manager->setBlocked(false, "new.example");
  const auto exception = f.saved().rules;
  // The blocked site, the counted site and the new exception make three.
  ASSERT_EQ(exception.size(), 3u);
  // Searched by name because rules are saved in sorted order, not in the order they were made.
  const auto added = std::find_if(exception.begin(), exception.end(), [](auto& r) { return r.domain == "new.example"; });
  ASSERT_NE(added, exception.end());
  // The attempt turned away by the switch was not counted, so the exception starts at 0 and the
  // next attempt is 1.
  EXPECT_EQ(added->attemptCount, 0);
  EXPECT_EQ(added->allowsWhileGlobalBlocking, std::optional<bool>(true));
  EXPECT_EQ(f.attempt("app://x", "https://new.example/")->attemptCount, 1);

  struct Expectation {
    const char* domain;
    bool blocked;
  };
  // Under the switch only the exception gets through. A rule without an exception is blocked just
  // like a site with no rule.
  for (const auto& e : {Expectation{"new.example", false}, Expectation{"counted.example", true},
                        Expectation{"blocked.example", true}, Expectation{"unknown.example", true}})
    EXPECT_EQ(f.manager->isBlocked(e.domain), e.blocked) << e.domain;

  // On again: exceptions go, blocks stay. Off: every block and exception goes.
  f.manager->setBlocksAllSites(true);
  EXPECT_TRUE(f.manager->isBlocked("new.example"));
  for (const auto& rule : f.saved().rules) EXPECT_EQ(rule.allowsWhileGlobalBlocking, std::optional<bool>(false));
  // Comes first because it alone has a block of its own, and blocked sites are sorted ahead of the
  // others.
  EXPECT_EQ(f.saved().rules[0].domain, "blocked.example");
  EXPECT_TRUE(f.saved().rules[0].isBlocked);
  f.manager->setBlocksAllSites(false);
  EXPECT_EQ(f.saved().blocksAllSites, std::optional<bool>(false));
  for (const auto& rule : f.saved().rules) EXPECT_FALSE(rule.isBlocked) << rule.domain;
  for (const auto* domain : {"new.example", "counted.example", "blocked.example", "unknown.example"})
    EXPECT_FALSE(f.manager->isBlocked(domain)) << domain;
}

TEST(ExternalRedirectManager, UnblockingAnUnknownSiteSavesWithoutAddingARule) {
  Fixture f;
  const auto file = ledrum::ExternalRedirectRuleStore(f.folder.path()).filePath();
  // Making a manager writes nothing, so a file found later must come from the call under test.
  ASSERT_FALSE(std::filesystem::exists(file));
  // With the global switch off an unknown site is already allowed, so no exception is needed; the
  // state is saved all the same.
  f.manager->setBlocked(false, "nobody.example");
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_TRUE(f.saved().rules.empty());
}

TEST(ExternalRedirectManager, SavedRulesPutBlockedSitesFirstThenSortNamesNaturally) {
  Fixture f;
  for (const char* site : {"a10.com", "B.com", "a2.com", "c.com"}) f.attempt("app://x", fmt::format("https://{}/", site));
  f.manager->setBlocked(true, "c.com");
  // This site never made an attempt: blocking it creates its rule.
  f.manager->setBlocked(true, "z.com");
  std::vector<std::string> order;
  for (const auto& rule : f.saved().rules) order.push_back(rule.domain);
  // The blocked c.com and z.com lead. Among the rest a2 comes before a10 because 2 is less than
  // 10, where plain text order would put a10 first. "B.com" was lower-cased when its key was made.
  EXPECT_EQ(order, (std::vector<std::string>{"c.com", "z.com", "a2.com", "a10.com", "b.com"}));
}

TEST(ExternalRedirectManager, LoadedRulesWithARepeatedSiteAreServedByTheFirst) {
  Fixture f;
  // The first entry has 5 attempts and no block, the second 0 attempts and a block. An unblocked
  // site whose next count is 5 + 1 = 6 can only come from the first.
  ASSERT_TRUE(ledrum::ExternalRedirectRuleStore(f.folder.path())
                  .save(ExternalRedirectRuleState({ExternalRedirectRule("dup.example", 5, false, false, {}),
                                                   ExternalRedirectRule("dup.example", 0, true, false, {})},
                                                  false)));
  // The fixture's manager was made before the file was written, so a new one has to load it.
  f.recreate();
  EXPECT_FALSE(f.manager->isBlocked("dup.example"));
  EXPECT_EQ(f.attempt("app://x", "https://dup.example/")->attemptCount, 6);
}

TEST(ExternalRedirectManager, AFailedSaveKeepsTheChangeInMemory) {
  testsupport::TempFolder folder;
  const auto notAFolder = folder.path() / "occupied";
  // A regular file now stands where the store needs a folder, so nothing can be created beneath
  // it.
  std::ofstream(notAFolder) << "x";
  ledrum::ExternalRedirectRuleStore store(notAFolder / "rules");
  // Makes sure the setup really fails; if saving worked, the checks below would prove nothing.
  ASSERT_FALSE(store.save(store.load())) << "the store was expected to fail here";
  // The opener is left empty because this test answers no prompt and so opens nothing.
  ExternalRedirectManager manager(store, {});
  manager.setBlocked(true, "kept.example");
  EXPECT_TRUE(manager.isBlocked("kept.example"));
  manager.handleExternalNavigation(url("app://x"), url("https://other.example/"), false);
  ASSERT_TRUE(manager.pendingRequest());
  // Counting and prompting go on as well although the new count cannot be written.
  EXPECT_EQ(manager.pendingRequest()->attemptCount, 1);
}

TEST(ExternalRedirectManager, OnlyApplicationLinksAreHandedToTheDesktop) {
  struct Case {
    const char* target;
    bool handedOver;
  };
  // Web, file, data, script, about and blob addresses are held back, as is text without a scheme.
  // "HTTPS" in capitals shows that the scheme is compared without regard to case.
  const Case cases[] = {
      {"mailto:someone@example.com", true}, {"tel:+4912345", true},        {"zoommtg://zoom.us/join?x=1", true},
      {"HTTPS://example.com/", false},      {"http://example.com/", false}, {"file:///etc/passwd", false},
      {"data:text/html,hi", false},         {"javascript:alert(1)", false}, {"about:blank", false},
      {"blob:https://example.com/1", false}, {"no-scheme/path", false},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.manager->handleExternalNavigation(url(c.target), std::nullopt, false);
    const auto request = *f.manager->pendingRequest();
    std::vector<bool> results;
    f.manager->allowAndOpen(request, [&](bool opened) { results.push_back(opened); });
    EXPECT_FALSE(f.manager->pendingRequest()) << c.target;
    // The opener gets the address as it was written. A link that is held back still uses up the
    // prompt and reports false.
    EXPECT_EQ(f.opened, c.handedOver ? std::vector<std::string>{c.target} : std::vector<std::string>{}) << c.target;
    EXPECT_EQ(results, std::vector<bool>{c.handedOver}) << c.target;

    // A second answer to the same prompt opens nothing and reports nothing.
    f.manager->allowAndOpen(request, [&](bool opened) { results.push_back(opened); });
    EXPECT_EQ(results.size(), 1u) << c.target;
    EXPECT_LE(f.opened.size(), 1u) << c.target;
  }

  // No application for the scheme: the window hears of the failure.
  Fixture f;
  f.openerAccepts = false;
  f.manager->handleExternalNavigation(url("unknownapp://x"), std::nullopt, false);
  // Starts empty, so a callback that never ran is not mistaken for one that reported false.
  std::optional<bool> result;
  f.manager->allowAndOpen(*f.manager->pendingRequest(), [&](bool opened) { result = opened; });
  EXPECT_EQ(result, std::optional<bool>(false));
}

} // namespace
