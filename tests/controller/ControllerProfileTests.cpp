#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "controller/ControllerInputEngine.h"
#include "controller/ControllerProfile.h"
#include "foundation/JsonCoding.h"

namespace {

using foundation::URL;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

ControllerProfile wasd() { return ControllerProfile::builtInDefaults().front(); }

foundation::Json encoded(const ControllerProfile& profile) { return foundation::encodeToJson(profile).value(); }

TEST(ControllerProfileJson, OptionalKeysReadWithDefaultsAndAreWrittenBack) {
  auto json = encoded(wasd());
  json.erase("scope");
  json.erase("directionMode");
  json.erase("buttonOrientation");
  json["buttons"][0].erase("turboEnabled");
  json["buttons"][0]["turboRate"] = nullptr;
  json["somethingNewer"] = 42; // unknown keys are ignored
  auto profile = wasd();
  profile.scope = ControllerProfileScope::emulatorGB;
  const auto decoded = foundation::decodeFromJson<ControllerProfile>(json);
  ASSERT_TRUE(decoded) << decoded.error().description();
  EXPECT_EQ(decoded->scope, ControllerProfileScope::browser);
  EXPECT_EQ(decoded->directionMode, ControllerDirectionMode::joystick);
  EXPECT_EQ(decoded->buttonOrientation, ControllerButtonOrientation::portrait);
  EXPECT_FALSE(decoded->buttons[0].turboEnabled);
  EXPECT_EQ(decoded->buttons[0].turboRate, 10);
  EXPECT_EQ(*decoded, wasd());

  const auto back = encoded(*decoded);
  for (const char* key : {"scope", "directionMode", "buttonOrientation"}) EXPECT_TRUE(back.contains(key)) << key;
  EXPECT_FALSE(back.contains("matchRule"));
  EXPECT_EQ(back["id"], "3DE553C9-7EBF-4C73-85BB-E18D598E8454");
  EXPECT_EQ(back["scope"], "browser");
}

TEST(ControllerProfileJson, RuleAndScopeRawValues) {
  auto profile = ControllerProfile::defaultEmulatorProfile(ControllerProfileScope::emulatorGBA);
  auto json = encoded(profile);
  EXPECT_EQ(json["scope"], "emulator.gba");
  EXPECT_EQ(json["adapter"], "nativeConsole");
  EXPECT_EQ(json["directionMode"], "dpad");
  EXPECT_EQ(foundation::decodeFromJson<ControllerProfile>(json).value(), profile);

  auto browser = wasd();
  browser.matchRule = ControllerMatchRule{"https://game.example", std::nullopt};
  auto withRule = encoded(browser);
  EXPECT_EQ(foundation::jsonText(withRule["matchRule"]), R"({"origin":"https://game.example"})");
  EXPECT_EQ(foundation::decodeFromJson<ControllerProfile>(withRule).value(), browser);
}

TEST(ControllerProfileJson, BadRecordsFail) {
  const std::vector<std::function<void(foundation::Json&)>> breakers = {
      [](auto& j) { j.erase("name"); },
      [](auto& j) { j.erase("joystickParameters"); },
      [](auto& j) { j["scope"] = "emulatorNES"; }, // the case name is not the raw value
      [](auto& j) { j["adapter"] = "gamepad"; },
      [](auto& j) { j["directionMode"] = 1; },
      [](auto& j) { j["id"] = "not-a-uuid"; },
      [](auto& j) { j["opacity"] = "0.5"; },
      [](auto& j) { j["schemaVersion"] = 1.5; },
      [](auto& j) { j["buttons"][0]["trigger"] = "press"; },
      [](auto& j) { j["buttons"][0].erase("binding"); },
      [](auto& j) { j["portrait"]["joystick"].erase("diameter"); },
      [](auto& j) { j["landscape"]["buttons"]["key-u"] = 3; },
      [](auto& j) { j["matchRule"] = foundation::Json::object(); },
  };
  for (std::size_t i = 0; i < breakers.size(); ++i) {
    auto json = encoded(wasd());
    breakers[i](json);
    EXPECT_FALSE(foundation::decodeFromJson<ControllerProfile>(json)) << "breaker " << i;
  }
}

TEST(ControllerMatchRule, NormalizedOrigins) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"HTTPS://Game.Example:443/play/level?x=1#top", "https://game.example"},
      {"http://game.example:80/", "http://game.example"},
      {"http://game.example:8080/a", "http://game.example:8080"},
      {"https://game.example:80", "https://game.example:80"},
      {"ftp://game.example/", std::nullopt},
      {"https://user@game.example/", std::nullopt},
      {"https://user:secret@game.example/", std::nullopt},
      {"file:///tmp/game.html", std::nullopt},
      {"about:blank", std::nullopt},
      {"https:///path", std::nullopt},
  };
  for (const auto& [text, origin] : cases) {
    const auto url = URL::parse(text);
    ASSERT_TRUE(url) << text;
    EXPECT_EQ(ControllerMatchRule::normalizedOrigin(*url), origin) << text;
  }
  EXPECT_EQ(ControllerMatchRule::normalizedPathPrefix(""), "/");
  EXPECT_EQ(ControllerMatchRule::normalizedPathPrefix("/"), "/");
  EXPECT_EQ(ControllerMatchRule::normalizedPathPrefix("///"), "/");
  EXPECT_EQ(ControllerMatchRule::normalizedPathPrefix("/games//"), "/games");

  const auto page = URL::parse("https://Game.example/games/snake/?level=2").value();
  EXPECT_EQ(ControllerMatchRule::pageContext(page, true),
            (ControllerPageContext{"https://game.example", "/games/snake"}));
  EXPECT_EQ(ControllerMatchRule::pageContext(page, false), (ControllerPageContext{"https://game.example", {}}));
  EXPECT_EQ(ControllerMatchRule::pageContext(URL::parse("ftp://x.example/a").value(), true), ControllerPageContext{});
}

TEST(ControllerMatchRule, ValidityAndMatching) {
  struct Case {
    ControllerMatchRule rule;
    bool valid;
  };
  const Case validity[] = {
      {{"https://game.example", {}}, true},
      {{"https://game.example", "/"}, true},
      {{"https://game.example", "/games"}, true},
      {{"http://game.example:8080", "/a/b"}, true},
      {{"https://game.example/", {}}, false},
      {{"https://Game.example", {}}, false},
      {{"https://game.example:443", {}}, false},
      {{"https://game.example?x", {}}, false},
      {{"https://game.example", "/games/"}, false},
      {{"https://game.example", "games"}, false},
      {{"https://game.example", ""}, false},
      {{"https://game.example", "/a?b"}, false},
      {{"https://game.example", "/a#b"}, false},
      {{"https://game.example", "/" + std::string(512, 'a')}, false},
      {{"https://" + std::string(250, 'a') + ".com", {}}, false},
      {{"game.example", {}}, false},
  };
  for (const auto& c : validity) EXPECT_EQ(c.rule.isValid(), c.valid) << c.rule.origin << " " << c.rule.pathPrefix.value_or("-");

  const ControllerMatchRule games{"https://game.example", "/games"};
  const ControllerMatchRule root{"https://game.example", "/"};
  const ControllerMatchRule invalid{"https://game.example/", {}};
  const auto matches = [](const ControllerMatchRule& rule, const char* page) {
    return rule.matches(URL::parse(page).value());
  };
  EXPECT_TRUE(matches(games, "https://game.example/games"));
  EXPECT_TRUE(matches(games, "https://game.example/games/"));
  EXPECT_TRUE(matches(games, "https://GAME.example:443/games/snake?x#y"));
  EXPECT_FALSE(matches(games, "https://game.example/gamesroom"));
  EXPECT_FALSE(matches(games, "https://game.example/"));
  EXPECT_FALSE(matches(games, "http://game.example/games"));
  EXPECT_TRUE(matches(root, "https://game.example/anything/at/all"));
  EXPECT_FALSE(matches(invalid, "https://game.example/"));
}

TEST(ControllerPlacement, ClampingIntoAViewport) {
  const ControllerDiameterRange stick{88, 220};
  EXPECT_EQ((ControllerPlacement{0.5, 0.5, 300}.clamped(200, 400, stick)), (ControllerPlacementFrame{100, 200, 200}));
  EXPECT_EQ((ControllerPlacement{nan, inf, 100}.clamped(300, 600, stick)), (ControllerPlacementFrame{150, 300, 100}));
  EXPECT_EQ((ControllerPlacement{1, 0, nan}.clamped(300, 600, stick)), (ControllerPlacementFrame{256, 44, 88}));
  EXPECT_EQ((ControllerPlacement{0.5, 0.5, 100}.clamped(60, 600, stick)), (ControllerPlacementFrame{30, 300, 60}));
  EXPECT_EQ((ControllerPlacement{0.5, 0.5, 100}.clamped(0, 600, stick)), ControllerPlacementFrame{});
  EXPECT_EQ((ControllerPlacement{0.5, 0.5, 100}.clamped(nan, 600, stick)), ControllerPlacementFrame{});
  EXPECT_TRUE((ControllerPlacement{0, 1, 88}.isValid(stick)));
  EXPECT_FALSE((ControllerPlacement{-0.01, 1, 88}.isValid(stick)));
  EXPECT_FALSE((ControllerPlacement{0.5, 0.5, 221}.isValid(stick)));
}

struct ValidityCase {
  const char* what;
  std::function<void(ControllerProfile&)> change;
  bool valid;
};

std::string repeated(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

void renameButton(ControllerProfile& p, std::size_t index, const std::string& id) {
  for (auto* layout : {&p.portrait, &p.landscape}) {
    auto placement = layout->buttons.at(p.buttons[index].id);
    layout->buttons.erase(p.buttons[index].id);
    layout->buttons[id] = placement;
  }
  p.buttons[index].id = id;
}

void addButtons(ControllerProfile& p, int count) {
  for (int i = 0; i < count; ++i) {
    ControllerButtonProfile button{fmt::format("extra-{}", i), "X", {{ControllerKey::letter('x')}}};
    p.buttons.push_back(button);
    p.portrait.buttons[button.id] = {0.5, 0.5, 56};
    p.landscape.buttons[button.id] = {0.5, 0.5, 56};
  }
}

TEST(ControllerProfileValidation, Limits) {
  const std::vector<ValidityCase> cases = {
      {"built-in", [](auto&) {}, true},
      {"schema 2", [](auto& p) { p.schemaVersion = 2; }, false},
      {"name 60", [](auto& p) { p.name = std::string(60, 'n'); }, true},
      {"name 61", [](auto& p) { p.name = std::string(61, 'n'); }, false},
      {"name of 60 CJK characters", [](auto& p) { p.name = repeated("\u952e", 60); }, true},
      {"name of 60 flags", [](auto& p) { p.name = repeated("\U0001F1EB\U0001F1EE", 60); }, true},
      {"name of 61 flags", [](auto& p) { p.name = repeated("\U0001F1EB\U0001F1EE", 61); }, false},
      {"empty name", [](auto& p) { p.name.clear(); }, false},
      {"name of spaces", [](auto& p) { p.name = "   "; }, true},
      {"12 buttons", [](auto& p) { addButtons(p, 6); }, true},
      {"13 buttons", [](auto& p) { addButtons(p, 7); }, false},
      {"duplicate ids", [](auto& p) { p.buttons[1].id = p.buttons[0].id; }, false},
      {"id of 45 bytes", [](auto& p) { renameButton(p, 0, std::string(45, 'i')); }, true},
      {"id too long to press", [](auto& p) { renameButton(p, 0, std::string(46, 'i')); }, false},
      {"id of 22 three-byte characters", [](auto& p) { renameButton(p, 0, repeated("\u952e", 22)); }, false},
      {"empty id", [](auto& p) { renameButton(p, 0, ""); }, false},
      {"display name 20", [](auto& p) { p.buttons[0].displayName = repeated("\u00e9", 20); }, true},
      {"display name 21", [](auto& p) { p.buttons[0].displayName = std::string(21, 'd'); }, false},
      {"empty display name", [](auto& p) { p.buttons[0].displayName.clear(); }, false},
      {"invalid binding", [](auto& p) { p.buttons[0].binding = {}; }, false},
      {"turbo 2", [](auto& p) { p.buttons[0].turboRate = 2; }, true},
      {"turbo 20 on", [](auto& p) { p.buttons[0].turboRate = 20; p.buttons[0].turboEnabled = true; }, true},
      {"turbo 1.99", [](auto& p) { p.buttons[0].turboRate = 1.99; }, false},
      {"turbo 20.01 while off", [](auto& p) { p.buttons[0].turboRate = 20.01; }, false},
      {"turbo NaN", [](auto& p) { p.buttons[0].turboRate = nan; }, false},
      {"opacity 0.2", [](auto& p) { p.opacity = 0.2; }, true},
      {"opacity 1", [](auto& p) { p.opacity = 1.0; }, true},
      {"opacity 0.19", [](auto& p) { p.opacity = 0.19; }, false},
      {"opacity inf", [](auto& p) { p.opacity = inf; }, false},
      {"stick 88", [](auto& p) { p.portrait.joystick.diameter = 88; }, true},
      {"stick 220", [](auto& p) { p.landscape.joystick.diameter = 220; }, true},
      {"stick 87", [](auto& p) { p.portrait.joystick.diameter = 87; }, false},
      {"stick 221", [](auto& p) { p.landscape.joystick.diameter = 221; }, false},
      {"button 44", [](auto& p) { p.portrait.buttons["key-u"].diameter = 44; }, true},
      {"button 100", [](auto& p) { p.portrait.buttons["key-u"].diameter = 100; }, true},
      {"button 43", [](auto& p) { p.portrait.buttons["key-u"].diameter = 43; }, false},
      {"button 101", [](auto& p) { p.landscape.buttons["key-u"].diameter = 101; }, false},
      {"centre 0 and 1", [](auto& p) { p.portrait.buttons["key-u"] = {0, 1, 56}; }, true},
      {"centre NaN", [](auto& p) { p.portrait.joystick.centerX = nan; }, false},
      {"missing placement", [](auto& p) { p.landscape.buttons.erase("key-u"); }, false},
      {"extra placement", [](auto& p) { p.portrait.buttons["ghost"] = {0.5, 0.5, 56}; }, false},
      {"bad stick binding", [](auto& p) { p.joystickBindings.up = {}; }, false},
      {"bad stick parameters", [](auto& p) { p.joystickParameters.deadzone = 0.04; }, false},
      {"valid rule", [](auto& p) { p.matchRule = ControllerMatchRule{"https://a.example", "/x"}; }, true},
      {"invalid rule", [](auto& p) { p.matchRule = ControllerMatchRule{"https://a.example/", {}}; }, false},
      {"browser with console adapter", [](auto& p) { p.adapter = ControllerAdapter::nativeConsole; }, false},
      {"browser binding a console key",
       [](auto& p) { p.buttons[0].binding = {{ControllerKey::console(ControllerConsoleButton::a)}}; }, false},
  };
  for (const auto& c : cases) {
    auto profile = wasd();
    c.change(profile);
    EXPECT_EQ(profile.isValid(), c.valid) << c.what;
  }
}

TEST(ControllerProfileValidation, EveryValidButtonCanBePressed) {
  auto profile = wasd();
  renameButton(profile, 0, std::string(ControllerButtonProfile::maximumIDBytes, 'i'));
  ASSERT_TRUE(profile.isValid());
  ControllerInputEngine engine([](const auto&) {});
  engine.beginSession(foundation::UUID::random());
  const auto& button = profile.buttons[0];
  // The longest press source an overlay builds for a button.
  const std::string source = "accessibility/" + button.id + "/" + foundation::UUID::random().uuidString();
  EXPECT_EQ(source.size(), ControllerInputEngine::maximumSourceIDBytes);
  EXPECT_TRUE(engine.press(source, button.binding));
}

TEST(ControllerProfileValidation, EmulatorProfiles) {
  const auto lButton = [](ControllerProfile& p) {
    p.buttons[0].binding = {{ControllerKey::console(ControllerConsoleButton::l)}};
  };
  auto gb = ControllerProfile::defaultEmulatorProfile(ControllerProfileScope::emulatorGB);
  auto gba = ControllerProfile::defaultEmulatorProfile(ControllerProfileScope::emulatorGBA);
  lButton(gb);
  lButton(gba);
  EXPECT_FALSE(gb.isValid());
  EXPECT_TRUE(gba.isValid());

  auto nes = ControllerProfile::defaultEmulatorProfile(ControllerProfileScope::emulatorNES);
  nes.buttons[0].binding = {{ControllerKey::console(ControllerConsoleButton::up)}};
  EXPECT_TRUE(nes.isValid());
  nes.buttons[0].binding = {{ControllerKey::letter('w')}};
  EXPECT_FALSE(nes.isValid());

  auto withRule = ControllerProfile::defaultEmulatorProfile(ControllerProfileScope::emulatorGBC);
  withRule.matchRule = ControllerMatchRule{"https://a.example", {}};
  EXPECT_FALSE(withRule.isValid());
  auto keyboard = ControllerProfile::defaultEmulatorProfile(ControllerProfileScope::emulatorGBC);
  keyboard.adapter = ControllerAdapter::keyboard;
  EXPECT_FALSE(keyboard.isValid());
}

TEST(ControllerBuiltInProfiles, ShippedProfiles) {
  const auto& builtIns = ControllerProfile::builtInDefaults();
  ASSERT_EQ(builtIns.size(), 2u);
  EXPECT_EQ(builtIns[0].name, "WASD + \u516d\u952e");
  EXPECT_EQ(builtIns[1].id.uuidString(), "6CB8388A-77E4-4A3B-9A79-4629761F55C2");
  EXPECT_EQ(builtIns[1].joystickBindings, ControllerJoystickBindings::arrows());
  std::vector<std::string> ids;
  for (const auto& button : builtIns[0].buttons) ids.push_back(button.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"key-u", "key-i", "key-o", "key-j", "key-k", "key-l"}));
  EXPECT_EQ(builtIns[0].buttons[3].binding.keys, std::vector{ControllerKey::letter('j')});
  EXPECT_EQ(builtIns[0].portrait.buttons.at("key-o"), (ControllerPlacement{0.93, 0.72, 56}));
  EXPECT_EQ(builtIns[0].portrait.buttons.at("key-j"), (ControllerPlacement{0.59, 0.85, 56}));
  EXPECT_EQ(builtIns[0].landscape.buttons.at("key-l"), (ControllerPlacement{0.96, 0.78, 56}));
  EXPECT_EQ(builtIns[0].landscape.joystick, (ControllerPlacement{0.14, 0.70, 132}));

  for (const auto& profile : builtIns) EXPECT_TRUE(profile.isValid()) << profile.name;
  for (const bool arrows : {false, true})
    EXPECT_TRUE(ControllerProfile::builtInDefault(arrows, ControllerProfile::legacyBuiltInLetters()).isValid());
  EXPECT_EQ(ControllerProfile::defaultProfiles(ControllerProfileScope::browser), builtIns);
}

TEST(ControllerBuiltInProfiles, EmulatorDefaults) {
  for (const auto scope : allControllerProfileScopes) {
    if (!isEmulatorScope(scope)) continue;
    const auto profile = ControllerProfile::defaultEmulatorProfile(scope);
    EXPECT_TRUE(profile.isValid()) << toRaw(scope);
    EXPECT_EQ(ControllerProfile::defaultProfiles(scope), std::vector{profile});
  }
  const auto gba = ControllerProfile::defaultEmulatorProfile(ControllerProfileScope::emulatorGBA);
  EXPECT_EQ(gba.name, "GBA");
  EXPECT_EQ(gba.id.uuidString(), "47E7D1B5-D187-4F59-9E01-1CBDA3C36704");
  std::vector<std::string> labels;
  for (const auto& button : gba.buttons) labels.push_back(button.displayName);
  EXPECT_EQ(labels, (std::vector<std::string>{"A", "B", "L", "R", "Start", "Select"}));
  EXPECT_EQ(gba.landscape.buttons.at("console-l"), (ControllerPlacement{0.10, 0.16, 52}));
  EXPECT_EQ(gba.portrait.joystick, (ControllerPlacement{0.22, 0.80, 148}));
  const auto nes = ControllerProfile::defaultEmulatorProfile(ControllerProfileScope::emulatorNES);
  EXPECT_EQ(nes.buttons.size(), 4u);
  EXPECT_FALSE(nes.portrait.buttons.contains("console-l"));
  EXPECT_EQ(nes.directionMode, ControllerDirectionMode::dpad);
  EXPECT_EQ(nes.joystickBindings, ControllerJoystickBindings::console());
}

TEST(ControllerBuiltInProfiles, LegacyEditionIsReplacedOnlyWhenUntouched) {
  const auto legacy = ControllerProfile::builtInDefault(false, ControllerProfile::legacyBuiltInLetters());
  EXPECT_EQ(legacy.buttons.back().id, "key-m");
  EXPECT_EQ(ControllerProfile::replacingLegacyBuiltIn(legacy), ControllerProfile::builtInDefaults()[0]);
  const auto legacyArrows = ControllerProfile::builtInDefault(true, ControllerProfile::legacyBuiltInLetters());
  EXPECT_EQ(ControllerProfile::replacingLegacyBuiltIn(legacyArrows), ControllerProfile::builtInDefaults()[1]);
  auto changed = legacy;
  changed.opacity = 0.7;
  EXPECT_EQ(ControllerProfile::replacingLegacyBuiltIn(changed), changed);
  EXPECT_EQ(ControllerProfile::replacingLegacyBuiltIn(wasd()), wasd());
}

TEST(ControllerProfileScope, RawValuesAndActionButtons) {
  using B = ControllerConsoleButton;
  EXPECT_EQ(controllerProfileScopeFromRaw("emulator.gbc"), ControllerProfileScope::emulatorGBC);
  EXPECT_EQ(controllerProfileScopeFromRaw("emulatorGBC"), std::nullopt);
  EXPECT_EQ(controllerProfileScopeFromRaw("emulator.arcade"), std::nullopt);
  EXPECT_EQ(actionButtons(ControllerProfileScope::browser), (std::vector{B::a, B::b, B::start, B::select}));
  EXPECT_EQ(actionButtons(ControllerProfileScope::emulatorGBA), (std::vector{B::a, B::b, B::l, B::r, B::start, B::select}));
}

} // namespace
