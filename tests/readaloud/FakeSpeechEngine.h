#pragma once
// A scripted speech engine for controller tests: it records what it is asked
// to do and emits the events the test tells it to. Cancel events wait in a
// queue until deliverPending(), as a real engine's arrive later.
#include "readaloud/engine/SpeechEngine.h"
#include "readaloud/voices/SpeechVoiceMatch.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace readaloudtest {

using namespace readaloud;

class FakeSpeechEngine : public SpeechEngine {
public:
  std::vector<SpeechUtterance> spoken;
  std::vector<ReaderSpeechVoice> voices;
  // The languages the voices list, for the engine's own choice; none chooses nothing.
  std::vector<SpeechVoiceTag> tags;
  int stopCount = 0;
  int releaseCount = 0;

  void setEventHandler(EventHandler handler) override { this->handler = std::move(handler); }
  std::vector<ReaderSpeechVoice> installedVoices() override { return voices; }
  std::optional<std::string> defaultVoiceID(const std::string& language) override {
    return bestVoiceForLanguage(tags, language);
  }

  void speak(SpeechUtterance utterance) override {
    current = utterance.id;
    paused = false;
    spoken.push_back(std::move(utterance));
  }
  void stopSpeaking() override {
    ++stopCount;
    if (current) pending.push_back(SpeechEngineEvent::of(SpeechEngineEvent::Kind::cancelled, *current));
    current.reset();
    paused = false;
  }
  void pauseAtNextWord() override {
    if (current) paused = true;
  }
  bool continueSpeaking() override {
    if (!current || !paused) return false;
    paused = false;
    return true;
  }
  bool isSpeaking() const override { return current && !paused; }
  bool isPaused() const override { return current && paused; }
  void releaseAudioOutput() override { ++releaseCount; }

  // What the test plays back.
  const SpeechUtterance& last() const { return spoken.back(); }
  void started() { emit(SpeechEngineEvent::of(SpeechEngineEvent::Kind::started, last().id)); }
  // With the seconds of audio played before the word / in all, as a sound output counts them.
  void word(int location, int length, std::optional<double> audioSeconds = std::nullopt) {
    emit(SpeechEngineEvent::word(last().id, {location, length}, audioSeconds));
  }
  void finish(std::optional<double> audioSeconds = std::nullopt) {
    const UtteranceID id = last().id;
    current.reset();
    emit(SpeechEngineEvent::finishedAfter(id, audioSeconds));
  }
  void fail(SpeechEngineFailure failure) {
    const UtteranceID id = last().id;
    current.reset();
    emit(SpeechEngineEvent::failedWith(id, failure));
  }
  // An event about any utterance, current or not.
  void emit(const SpeechEngineEvent& event) {
    if (handler) handler(event);
  }
  void deliverPending() {
    while (!pending.empty()) {
      auto event = pending.front();
      pending.pop_front();
      emit(event);
    }
  }

private:
  EventHandler handler;
  std::optional<UtteranceID> current;
  bool paused = false;
  std::deque<SpeechEngineEvent> pending;
};

} // namespace readaloudtest
