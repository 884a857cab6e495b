/*
 * Lets read-aloud tests run without sound or real waiting. Each make call builds a controller on
 * its own fake engine and the shared scheduler, and points engine at that fake, through which the
 * test sends speech events and reads what was spoken. After a change that restarts speech, settle
 * moves the clock on.
 */
#pragma once
// A speech controller over the scripted engine and the manual clock, in a
// fresh TALVO_HOME.
#include "FakeSpeechEngine.h"
#include "ManualSpeechScheduler.h"

#include "readaloud/controller/ReaderSpeechController.h"
#include "runtime/UserDefaults.h"
#include "support/TempTalvoHome.h"

#include <gtest/gtest.h>

namespace readaloudtest {

inline std::vector<ReaderSpeechVoice> sampleVoices() {
  return {
      {"gmw/en-US", "English (America)", "en-US", ReaderSpeechVoiceQuality::defaultQuality, false},
      {"gmw/en", "English (Great Britain)", "en-GB", ReaderSpeechVoiceQuality::defaultQuality, false},
      {"gmw/de", "German", "de", ReaderSpeechVoiceQuality::defaultQuality, false},
      {"sit/cmn", "Chinese (Mandarin)", "zh", ReaderSpeechVoiceQuality::defaultQuality, false},
  };
}

class SpeechControllerTest : public ::testing::Test {
protected:
  void SetUp() override { runtime::UserDefaults::resetStandard(); }
  void TearDown() override {
    // The controllers go before the defaults are reset, so none is alive to see the reset. From
    // here engine points at nothing valid.
    controllers.clear();
    runtime::UserDefaults::resetStandard();
  }

  // The engine of the controller made last.
  ReaderSpeechController& make(std::vector<ReaderSpeechVoice> voices = sampleVoices()) {
    auto fake = std::make_unique<FakeSpeechEngine>();
    fake->voices = std::move(voices);
    // Taken before the move below, which hands the fake to the controller and leaves this pointer
    // null.
    engine = fake.get();
    controllers.push_back(
        std::make_unique<ReaderSpeechController>(ReaderSpeechControllerDependencies{std::move(fake), scheduler}));
    return *controllers.back();
  }

  // Lets a restart's polls run out.
  void settle() {
    scheduler->advance(ReaderSpeechController::Timing::restartPollInterval *
                       ReaderSpeechController::Timing::restartPollLimit);
  }

  // Declared first and so destroyed last, after the controllers.
  testsupport::TempTalvoHome home;
  std::shared_ptr<ManualSpeechScheduler> scheduler = std::make_shared<ManualSpeechScheduler>();
  FakeSpeechEngine* engine = nullptr;
  std::vector<std::unique_ptr<ReaderSpeechController>> controllers;
};

} // namespace readaloudtest
