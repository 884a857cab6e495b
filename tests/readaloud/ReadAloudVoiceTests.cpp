/*
 * Checks how a text gets its language and its voice. Language tags are reduced to keys, a detector
 * names the language of a text, and a voice is matched to the resulting tag. Pure functions are
 * called directly with tables of cases; the rest runs through a controller from the fixture's
 * make, whose fake engine records what it was asked to speak. Some cases also ask a real
 * EspeakSpeechEngine and so depend on the voices it has installed. Settings pass through the
 * standard UserDefaults, so a test writes a stored value before the make call whose controller
 * should see it.
 */
#include "SpeechControllerFixture.h"

#include "language/AppLanguage.h"
#include "readaloud/engine/EspeakSpeechEngine.h"
#include "readaloud/voices/SpeechLanguage.h"
#include "readaloud/voices/SpeechSettings.h"
#include "readaloud/voices/SpeechVoiceOrdering.h"

#include <algorithm>

using namespace readaloudtest;
using readaloud::SpeechLanguage;
using readaloud::SpeechSettings;
using readaloud::SpeechVoiceTag;

TEST(SpeechLanguage, LanguageKeysJoinRegionsAndKeepScripts) {
  // A region is dropped from the key, as in en-GB to en, but for Chinese it decides the script:
  // TW, HK and MO give zh-hant, while SG, CN and a bare zh give zh-hans. An explicit script stays,
  // in lower case.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"en-US", "en"},      {"en-GB", "en"},        {"pt-BR", "pt"},      {"pt-PT", "pt"},   {"zh-Hant-TW", "zh-hant"},
      {"zh-TW", "zh-hant"}, {"zh-HK", "zh-hant"},   {"zh-MO", "zh-hant"}, {"zh", "zh-hans"}, {"zh-SG", "zh-hans"},
      {"zh-CN", "zh-hans"}, {"sr-Latn", "sr-latn"}, {"yue", "yue"},
  };
  for (const auto& [identifier, key] : cases) EXPECT_EQ(SpeechLanguage::languageKey(identifier), key) << identifier;
  // The detector's deprecated codes and the engine's tags meet.
  const std::vector<std::pair<std::string, std::string>> aliases = {
      {"iw", "he"}, {"he-IL", "he"}, {"in", "id"},       {"ji", "yi"},          {"jw", "jv"},      {"tl", "fil"},
      {"no", "nb"}, {"nb-NO", "nb"}, {"cmn", "zh-hans"}, {"zh-cmn", "zh-hans"}, {"sh", "sr-latn"}, {"mo", "ro"},
  };
  // Without these aliases a text detected as iw would not meet a voice tagged he-IL, because the
  // two would have different keys.
  for (const auto& [identifier, key] : aliases) EXPECT_EQ(SpeechLanguage::languageKey(identifier), key) << identifier;
}

TEST(SpeechLanguage, DetectionNeedsTwoCharactersAndATellingText) {
  // The second argument is the fallback that comes back when the text tells nothing. It differs
  // from the expected language in the first two checks, so they cannot pass by falling back.
  EXPECT_EQ(SpeechLanguage::detect("The weather is fine today and we are going for a walk in the park.", "de"), "en");
  // Simplified text is reported as plain zh; languageKey is what turns that into zh-hans.
  EXPECT_EQ(SpeechLanguage::detect("今天天气很好，我们一起去公园散步吧。", "en"), "zh");
  EXPECT_EQ(SpeechLanguage::detect("x", "fr"), "fr");
  EXPECT_EQ(SpeechLanguage::detect("  \n ", "fr"), "fr");
}

// Each detected language reads with the installed voice of that language, whatever tag the detector gives it.
TEST_F(SpeechControllerTest, EveryDetectedLanguageWithAnInstalledVoiceReadsWithIt) {
  // The language field holds the languageKey form, not the raw tag, so a detector that answers iw
  // for Hebrew still meets "he".
  struct Case {
    std::string text;
    std::string language;
    std::optional<std::string> voice;
  };
  // The two Chinese texts expect different keys but the same Mandarin voice, so the script affects
  // the key and not the voice here.
  const std::vector<Case> cases = {
      {"שלום לכולם, היום נקרא יחד פרק חדש מתוך הספר הזה ונדבר על מה שקרה בעיר הגדולה.", "he", "sem/he"},
      {"Saya tidak tahu apakah dia sudah pulang atau belum, tetapi kami akan menunggu di sini sampai sore.", "id",
       "poz/id"},
      {"I dag skal vi lese et nytt kapittel fra denne boken sammen, og vi snakker om byen.", "nb", "gmq/nb"},
      {"今天天氣很好，我們一起去公園散步吧。這是一本繁體中文的書，我們明天再見。", "zh-hant", "sit/cmn"},
      {"今天天气很好，我们一起去公园散步吧。这是一本简体中文的书，我们明天再见。", "zh-hans", "sit/cmn"},
      {"Σήμερα θα διαβάσουμε μαζί ένα νέο κεφάλαιο από αυτό το βιβλίο για την πόλη.", "el", "grk/el"},
      {"اليوم سنقرأ معا فصلا جديدا من هذا الكتاب ونتحدث عما حدث في المدينة الكبيرة.", "ar", "sem/ar"},
      {"今日は新しい章を一緒に読みましょう。この本はとても面白いです。", "ja", "jpx/ja"},
  };
  // This engine only supplies the voice list and its own default choice. The speaking is done by
  // the fake engine that make creates for each case.
  EspeakSpeechEngine espeak;
  for (const auto& [text, language, voice] : cases) {
    auto& controller = make(espeak.installedVoices());
    controller.start({text}, {}, 0, 0, "Book", 0);
    EXPECT_EQ(SpeechLanguage::languageKey(controller.voices().currentLanguageIdentifier()), language) << text;
    EXPECT_EQ(controller.voices().selectedVoiceID(), voice) << text;
    // The system voice name is what the controller shows when no voice was found, so a different
    // name means that a real one was picked.
    EXPECT_NE(controller.voices().selectedVoiceName(), AppLanguage::localized("reader.tts.systemVoice")) << text;
    EXPECT_EQ(engine->last().voiceID, voice) << text;
    // The engine finds the same voice for the detector's tag.
    EXPECT_EQ(espeak.defaultVoiceID(controller.voices().currentLanguageIdentifier()), voice) << text;
  }
}

// The languages espeak's voices list, with its priorities (lower first), in its list order.
std::vector<SpeechVoiceTag> espeakLikeTags() {
  // Each entry is a voice, one language it lists and the priority for it. A voice appears once per
  // language: gmw/en-US serves en-US at 2 but plain en only at 3, so it loses plain en to gmw/en
  // at 2.
  return {
      {"gmw/en", "en-GB", 2},    {"gmw/en", "en", 2},    {"gmw/en-US", "en-US", 2}, {"gmw/en-US", "en", 3},
      {"roa/fr-BE", "fr-BE", 5}, {"roa/fr-BE", "fr", 8}, {"roa/fr", "fr-FR", 5},    {"roa/fr", "fr", 5},
      {"inc/hi", "hi", 5},       {"inc/mr", "mr", 5},    {"sit/cmn", "cmn", 5},     {"sit/cmn", "zh", 5},
      {"sit/yue", "yue", 5},     {"sit/yue", "zh", 8},   {"roa/pt-BR", "pt-BR", 5}, {"roa/pt", "pt-PT", 5},
      {"roa/pt", "pt", 5},
  };
}

// Tag first (language and region), then the engine's priority, then the script.
TEST(SpeechVoiceMatch, TheBooksTagThenTheEnginesPriorityThenTheScript) {
  // Traced through the tags above: fr-CA has no entry of its own and falls back to fr, where
  // roa/fr at 5 beats roa/fr-BE at 8. In the same way zh-TW falls back to zh, where sit/cmn at 5
  // beats sit/yue at 8. Sanskrit has no entry at all and takes a voice of its script; hi and mr
  // tie at 5, and the earlier one wins. Latin gets no voice, although the list has languages
  // written in Latin letters.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"en-US", "gmw/en-US"}, {"en-us", "gmw/en-US"}, {"en-GB", "gmw/en"},      {"en", "gmw/en"},
      {"en-AU", "gmw/en"},    {"fr", "roa/fr"},       {"fr-FR", "roa/fr"},      {"fr-CA", "roa/fr"},
      {"fr-BE", "roa/fr-BE"}, {"pt-BR", "roa/pt-BR"}, {"pt", "roa/pt"},         {"zh-TW", "sit/cmn"},
      {"zh", "sit/cmn"},      {"sa", "inc/hi"},       {"sa-Deva-IN", "inc/hi"}, {"mr-IN", "inc/mr"},
      {"la", std::nullopt},   {"ja", std::nullopt},   {"tlh", std::nullopt},
  };
  for (const auto& [language, voice] : cases)
    EXPECT_EQ(readaloud::bestVoiceForLanguage(espeakLikeTags(), language), voice) << language;
  // espeak's own lists agree.
  EspeakSpeechEngine espeak;
  for (const auto& [language, voice] : std::vector<std::pair<std::string, std::string>>{
           {"en-US", "gmw/en-US"}, {"en-GB", "gmw/en"}, {"fr", "roa/fr"}, {"fr-FR", "roa/fr"}, {"fr-BE", "roa/fr-BE"}})
    EXPECT_EQ(espeak.defaultVoiceID(language), voice) << language;
  // For Sanskrit any voice under inc/ passes, so the check does not depend on the order in which
  // espeak lists the voices that share the script.
  const auto sanskrit = espeak.defaultVoiceID("sa");
  // This has to stop the test on failure, because the next line dereferences the optional.
  ASSERT_TRUE(sanskrit.has_value());
  EXPECT_TRUE(sanskrit->starts_with("inc/")) << *sanskrit;
}

// The book's stated tag reads its text: the region picks the voice, and text the detector cannot tell reads in it.
TEST_F(SpeechControllerTest, TheBooksLanguageAndRegionPickTheVoice) {
  // Here language is compared as the raw identifier and not as a key, so the region in en-US has
  // to survive.
  struct Case {
    std::string bookLanguage;
    std::string text;
    std::string language;
    std::optional<std::string> voice;
  };
  // When the detected language agrees with the book's, the book's fuller tag stands: detected en
  // in an en-US book reads as en-US with gmw/en-US. With no book language the bare en remains, and
  // gmw/en wins it by priority.
  const std::vector<Case> cases = {
      {"en-US", "The weather is fine today and we are going for a walk in the park.", "en-US", "gmw/en-US"},
      {"", "The weather is fine today and we are going for a walk in the park.", "en", "gmw/en"},
      {"fr", "Il fait beau aujourd'hui et nous allons nous promener dans le parc avec les enfants.", "fr", "roa/fr"},
      {"sa", "नारायणं नमस्कृत्य नरं चैव नरोत्तमम्", "sa", "inc/hi"},
      // A passage in another language than the book's reads in its own.
      {"en-US", "Il fait beau aujourd'hui et nous allons nous promener dans le parc avec les enfants.", "fr", "roa/fr"},
  };
  for (const auto& c : cases) {
    // The sample voices have no French or Hindi, so the voices that the tags name and the cases
    // expect are added to the installed list.
    auto voices = sampleVoices();
    voices.push_back({"roa/fr-BE", "French (Belgium)", "fr-BE", ReaderSpeechVoiceQuality::defaultQuality, false});
    voices.push_back({"roa/fr", "French (France)", "fr-FR", ReaderSpeechVoiceQuality::defaultQuality, false});
    voices.push_back({"inc/hi", "Hindi", "hi", ReaderSpeechVoiceQuality::defaultQuality, false});
    auto& controller = make(voices);
    engine->tags = espeakLikeTags();
    // The tags can be set only after make, which points engine at the new fake. Both they and the
    // book's language must be in place before start, since start picks the voice.
    controller.voices().setBookLanguage(c.bookLanguage);
    controller.start({c.text}, {}, 0, 0, "Book", 0);
    SCOPED_TRACE(c.bookLanguage + ": " + c.text);
    EXPECT_EQ(controller.voices().currentLanguageIdentifier(), c.language);
    EXPECT_EQ(controller.voices().selectedVoiceID(), c.voice);
    EXPECT_EQ(engine->last().voiceID, c.voice);
  }
}

TEST(SpeechSettingsSpeed, NormalisesToStepsAndMapsOntoTheRateRange) {
  // Speeds go to the nearest multiple of 50 and are held between 50 and 300. A value halfway goes
  // up: 125 is two and a half steps and becomes 150.
  const std::vector<std::pair<int, int>> speeds = {{120, 100}, {130, 150},  {125, 150},
                                                   {10, 50},   {1000, 300}, {-80, 50}};
  for (const auto& [value, normalized] : speeds) EXPECT_EQ(SpeechSettings::normalizedSpeed(value), normalized) << value;
  // The rate is in words per minute. The points from 100 to 300 lie on one line, 1.375 per point
  // of speed: 175 + 100 * 1.375 = 312.5. Below 100 the slope is steeper, with 95 words per minute
  // between 50 and 100.
  EXPECT_FLOAT_EQ(SpeechSettings::speechRate(50), 80);
  EXPECT_FLOAT_EQ(SpeechSettings::speechRate(100), 175);
  EXPECT_FLOAT_EQ(SpeechSettings::speechRate(200), 312.5f);
  EXPECT_FLOAT_EQ(SpeechSettings::speechRate(300), 450);
}

TEST_F(SpeechControllerTest, StoredSpeedsOffTheStepsReadAsNormal) {
  auto& defaults = runtime::UserDefaults::standard();
  // A stored value is not rounded as a set one is: 125 reads as 100 and not 150, and 350 as 100
  // and not 300. The type counts too, so 150.0 is refused although 150 is a step.
  for (const auto& [stored, expected] : std::vector<std::pair<nlohmann::json, int>>{
           {125, 100}, {7, 100}, {350, 100}, {"x", 100}, {150.0, 100}, {250, 250}}) {
    defaults.setJson(SpeechSettings::speedKey, stored);
    EXPECT_EQ(make().voices().speedValue(), expected) << stored.dump();
  }
}

TEST_F(SpeechControllerTest, SettingTheSpeedStoresItAndRestartsTheParagraph) {
  auto& controller = make();
  // 120 rounds down to 100, the speed already in use.
  controller.voices().setSpeed(120);
  EXPECT_FALSE(runtime::UserDefaults::standard().contains(SpeechSettings::speedKey)) << "already 100: nothing written";
  controller.start({"One two three four."}, {}, 0, 0, "Book", 0);
  // Reports the word at offset 4 with length 3, which is "two". The restart below begins at that
  // word and not at the start of the paragraph.
  engine->word(4, 3);
  controller.voices().setSpeed(260);
  // The restart polls on the manual clock, which moves only when the test advances it.
  settle();
  EXPECT_EQ(controller.voices().speedValue(), 250);
  EXPECT_EQ(runtime::UserDefaults::standard().integerValue(SpeechSettings::speedKey), 250);
  ASSERT_EQ(engine->spoken.size(), 2u);
  EXPECT_EQ(engine->last().text, "two three four.");
  EXPECT_FLOAT_EQ(engine->last().wordsPerMinute, SpeechSettings::speechRate(250));
}

TEST_F(SpeechControllerTest, AStoredVoicesValueWithANonStringIsIgnoredWhole) {
  runtime::UserDefaults::standard().setJson(SpeechSettings::voicesKey, {{"en", "gmw/en"}, {"de", 5}});
  auto& controller = make();
  EXPECT_TRUE(controller.voices().preferredVoiceIDs().empty());
  // The same English entry is accepted on its own, so it was the number beside it that made the
  // first map unusable.
  runtime::UserDefaults::standard().setJson(SpeechSettings::voicesKey, {{"en", "gmw/en"}});
  EXPECT_EQ(make().voices().preferredVoiceIDs(), (std::set<std::string>{"gmw/en"}));
}

TEST_F(SpeechControllerTest, TheOldSingleVoiceIsAdoptedOnceForItsLanguage) {
  runtime::UserDefaults::standard().setString(SpeechSettings::legacyVoiceKey, "gmw/en");
  auto& controller = make();
  controller.start({"An English chunk that is long enough to tell."}, {}, 0, 0, "Book", 0);
  EXPECT_EQ(controller.voices().selectedVoiceID(), std::optional<std::string>("gmw/en"));
  // Without the old key gmw/en would be picked for English as well, so it is this stored entry
  // that shows the adoption.
  EXPECT_EQ(SpeechSettings::storedVoices(), (std::map<std::string, std::string>{{"en", "gmw/en"}}));
  EXPECT_EQ(SpeechSettings::storedLegacyVoice(), std::optional<std::string>("gmw/en")) << "the old key stays";
}

TEST_F(SpeechControllerTest, AChosenVoiceReadsTheTextWhateverLanguageItIsMadeFor) {
  auto& controller = make();
  controller.start({"An English chunk that is long enough to tell.\nAnd more."}, {}, 0, 0, "Book", 0);
  // The first English voice in list order ("United Kingdom" before "United States").
  EXPECT_EQ(controller.voices().selectedVoiceID(), std::optional<std::string>("gmw/en"));
  controller.voices().selectVoice("gmw/en-US");
  settle();
  // One utterance comes from start and one from the restart that the new voice causes.
  ASSERT_EQ(engine->spoken.size(), 2u);
  EXPECT_EQ(engine->last().voiceID, std::optional<std::string>("gmw/en-US"));
  // A choice is written under the old single-voice key as well as into the map by language.
  EXPECT_EQ(SpeechSettings::storedLegacyVoice(), std::optional<std::string>("gmw/en-US"));

  // A voice of another language reads the English text from now on and is remembered for both languages.
  controller.voices().selectVoice("gmw/de");
  settle();
  ASSERT_EQ(engine->spoken.size(), 3u);
  EXPECT_EQ(engine->last().voiceID, std::optional<std::string>("gmw/de"));
  EXPECT_EQ(controller.voices().selectedVoiceName(), "German");
  // The choice is stored under the language being read, where it replaces gmw/en-US, and under the
  // voice's own language.
  EXPECT_EQ(SpeechSettings::storedVoices(), (std::map<std::string, std::string>{{"en", "gmw/de"}, {"de", "gmw/de"}}));
  // An id that is not installed is ignored, and the current voice stays.
  controller.voices().selectVoice("no/such-voice");
  EXPECT_EQ(controller.voices().selectedVoiceID(), std::optional<std::string>("gmw/de"));

  // Traditional Chinese has no voice of its own: Mandarin reads it, chosen for it the next chunk too and
  // the next time.
  auto& later = make();
  // From here on engine is the fake behind the later controller, so its list of spoken texts
  // starts empty again.
  later.start({"今天天氣很好，我們一起去公園散步吧。這是一本繁體中文的書。", "我們明天再見，祝你們週末愉快。"}, {}, 0,
              0, "Book", 0);
  EXPECT_EQ(SpeechLanguage::languageKey(later.voices().currentLanguageIdentifier()), "zh-hant");
  EXPECT_EQ(later.voices().selectedVoiceID(), std::optional<std::string>("sit/cmn"));
  // This voice is in use already; selecting it makes it a remembered choice, which the last check
  // of this test finds in a new controller.
  later.voices().selectVoice("sit/cmn");
  settle();
  EXPECT_EQ(engine->last().voiceID, std::optional<std::string>("sit/cmn"));
  later.jumpToChunk(1);
  settle();
  EXPECT_EQ(later.voices().selectedVoiceID(), std::optional<std::string>("sit/cmn"));
  EXPECT_EQ(engine->last().voiceID, std::optional<std::string>("sit/cmn"));
  // gmw/de is stored for two languages but appears once, since this is a set of voices.
  EXPECT_EQ(make().voices().preferredVoiceIDs(), (std::set<std::string>{"gmw/de", "sit/cmn"}));
}

TEST_F(SpeechControllerTest, WithoutAVoiceForTheLanguageTheEngineChooses) {
  // Only the American English voice is installed, so nothing can match the Chinese text.
  auto& controller = make({sampleVoices()[0]});
  controller.start({"今天天气很好，我们一起去公园散步吧。"}, {}, 0, 0, "Book", 0);
  EXPECT_EQ(controller.voices().currentLanguageIdentifier(), "zh");
  EXPECT_EQ(controller.voices().selectedVoiceID(), std::nullopt);
  // The engine gets no voice id, only the language identifier to choose by.
  EXPECT_EQ(engine->last().voiceID, std::nullopt);
  EXPECT_EQ(engine->last().languageIdentifier, "zh");
  EXPECT_EQ(controller.voices().selectedVoiceName(), AppLanguage::localized("reader.tts.systemVoice"));
}

TEST_F(SpeechControllerTest, TheInstalledVoicesAreEspeaksOwnWithoutVariants) {
  EspeakSpeechEngine espeak;
  const auto voices = espeak.installedVoices();
  ASSERT_FALSE(voices.empty());
  auto find = [&](const std::string& id) {
    return std::find_if(voices.begin(), voices.end(), [&](const ReaderSpeechVoice& voice) { return voice.id == id; });
  };
  ASSERT_NE(find("sit/cmn"), voices.end());
  // An installed voice carries a single language even if espeak lists several for it; Mandarin
  // shows zh and not cmn.
  EXPECT_EQ(find("sit/cmn")->language, "zh");
  ASSERT_NE(find("sit/yue"), voices.end());
  EXPECT_EQ(find("sit/yue")->language, "yue");
  ASSERT_NE(find("gmw/en-US"), voices.end());
  EXPECT_EQ(find("gmw/en-US")->language, "en-US");
  for (const auto& voice : voices) {
    // espeak keeps its variants, which change how a voice sounds and not what it speaks, under !v.
    EXPECT_FALSE(voice.id.starts_with("!v")) << voice.id;
    EXPECT_EQ(voice.quality, ReaderSpeechVoiceQuality::defaultQuality);
  }
  // The wanted zh-CN and the voice's zh share the key zh-hans, which brings that voice to the
  // front.
  const auto sorted = SpeechVoiceOrdering::sorted(voices, "zh-CN");
  EXPECT_EQ(SpeechLanguage::languageKey(sorted.front().language), "zh-hans");
}

TEST(SpeechVoiceOrdering, LanguageFirstThenNamesInNumericOrder) {
  const std::vector<ReaderSpeechVoice> voices = {
      {"a", "Voice 10", "en-US", ReaderSpeechVoiceQuality::defaultQuality, false},
      {"b", "Voice 2", "en-GB", ReaderSpeechVoiceQuality::defaultQuality, false},
      {"c", "Zeta", "de", ReaderSpeechVoiceQuality::defaultQuality, false},
      {"d", "Novelty", "en", ReaderSpeechVoiceQuality::enhanced, true},
      {"e", "Enhanced", "en-US", ReaderSpeechVoiceQuality::enhanced, false},
  };
  std::vector<std::string> order;
  // No voice is tagged de-AT, so the German one has to match by language alone.
  for (const auto& voice : SpeechVoiceOrdering::sorted(voices, "de-AT")) order.push_back(voice.id);
  // German first; then language names ("English" before "English (...)"), quality, numeric names.
  EXPECT_EQ(order.front(), "c");
  std::vector<std::string> english;
  for (const auto& voice : SpeechVoiceOrdering::sorted(voices, "en")) english.push_back(voice.id);
  // d leads because its language name is plain "English". b follows, as the United Kingdom sorts
  // before the United States. Of the two American voices the enhanced e precedes a, and German
  // comes last.
  EXPECT_EQ(english, (std::vector<std::string>{"d", "b", "e", "a", "c"}));
}
