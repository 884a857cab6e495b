/*
 * Speaks one utterance at a time. speak hands the text to the shared worker, whose callbacks push
 * samples into the output stream and post word marks to the main loop, while a repeating check
 * compares the samples played with those marks to report the start, the words and the end. current
 * holds the utterance's state, and wanted holds its id, or 0 when there is none, so that work for
 * an older utterance can be recognised and dropped.
 */
#include "readaloud/engine/EspeakSpeechEngine.h"

#include "readaloud/engine/EspeakWorker.h"
#include "readaloud/voices/SpeechLanguage.h"

#include <algorithm>
#include <cmath>

namespace readaloud {

EspeakSpeechEngine::Utterance::Utterance() = default;

EspeakSpeechEngine::EspeakSpeechEngine() : EspeakSpeechEngine(Options{}) {}

EspeakSpeechEngine::EspeakSpeechEngine(Options options) : options(options), output(std::move(options.output)) {
  output.failed = lifetime.guard([this] {
    if (current) fail(current->id, SpeechEngineFailure::noAudioOutput);
  });
}

EspeakSpeechEngine::~EspeakSpeechEngine() {
  lifetime.end();
  *wanted = 0;
}

std::vector<ReaderSpeechVoice> EspeakSpeechEngine::installedVoices() {
  return EspeakWorker::shared().setup(options.dataFolder)->voices;
}

std::optional<std::string> EspeakSpeechEngine::defaultVoiceID(const std::string& languageIdentifier) {
  return bestVoiceForLanguage(EspeakWorker::shared().setup(options.dataFolder)->voiceTags, languageIdentifier);
}

void EspeakSpeechEngine::post(SpeechEngineEvent event) {
  // Events never arrive inside the call that caused them.
  runtime::postToMainLoop(lifetime.guard([this, event] {
    if (eventHandler) eventHandler(event);
  }));
}

void EspeakSpeechEngine::fail(UtteranceID id, SpeechEngineFailure failure) {
  // Only the current utterance's state is torn down, but the event is posted for the given id
  // either way.
  if (current && current->id == id) {
    *wanted = 0;
    output.flush();
    current.reset();
    playbackCheck.cancel();
  }
  post(SpeechEngineEvent::failedWith(id, failure));
}

void EspeakSpeechEngine::speak(SpeechUtterance utterance) {
  // The running utterance is cancelled before the new one is checked, so it ends even if the new
  // one cannot start.
  if (current) stopSpeaking();
  const auto setup = EspeakWorker::shared().setup(options.dataFolder);
  if (!setup->isAvailable) {
    post(SpeechEngineEvent::failedWith(utterance.id, SpeechEngineFailure::engineUnavailable));
    return;
  }
  if (!output.prepare(setup->sampleRate)) {
    post(SpeechEngineEvent::failedWith(utterance.id, SpeechEngineFailure::noAudioOutput));
    return;
  }
  const UtteranceID id = utterance.id;
  current.emplace();
  current->id = id;
  *wanted = id;

  // Copies the wanted pointer instead of capturing this, so the question can be answered without
  // touching the engine.
  auto isWanted = [wanted = wanted, id] { return wanted->load() == id; };
  auto deliver = lifetime.weak();
  // The stream position where this utterance begins, shared by the two callbacks below; it stays
  // empty if no samples are queued.
  auto firstSample = std::make_shared<std::optional<std::int64_t>>();
  // The stream outlives the engine, so a push racing the engine's end is harmless.
  auto stream = output.stream();
  EspeakSynthesisRequest request{
      .dataFolder = options.dataFolder,
      .text = std::move(utterance.text),
      .voiceID = std::move(utterance.voiceID),
      .languageIdentifier = std::move(utterance.languageIdentifier),
      .wordsPerMinute = static_cast<int>(std::lround(utterance.wordsPerMinute)),
      .begin = isWanted,
      .deliver =
          [this, deliver, stream, isWanted, firstSample, id](const std::int16_t* samples, int count,
                                                             std::vector<EspeakWordMark> words) {
            const auto position = stream->push(samples, count, isWanted);
            if (!position) return false;
            if (!*firstSample) *firstSample = *position;
            // Marks count from the start of the utterance, while playback is counted along the
            // stream. With the first sample at 48000, a mark at 2400 becomes 50400.
            for (auto& word : words) word.sample += **firstSample;
            runtime::postToMainLoop([this, deliver, id, first = **firstSample, words = std::move(words)]() mutable {
              // this may be used only after the check that the engine is still alive, since the
              // engine can end before the main loop gets here.
              if (deliver.isAlive()) received(id, first, std::move(words));
            });
            return true;
          },
      .finish =
          [this, deliver, stream, firstSample, id](bool synthesized) {
            const std::int64_t end = stream->queuedSamples();
            runtime::postToMainLoop([this, deliver, id, synthesized, end, first = *firstSample] {
              if (!deliver.isAlive()) return;
              // The start position goes in before the end is handled, because synthesisEnded takes
              // a missing one to mean blank text.
              if (first) received(id, *first, {});
              synthesisEnded(id, synthesized, end);
            });
          },
  };
  EspeakWorker::shared().synthesize(std::move(request));
  playbackCheck = runtime::runEvery(playbackCheckInterval, lifetime.guard([this] {
    // This can end the utterance, so current is read only afterwards.
    checkPlayback();
    return current.has_value();
  }));
}

void EspeakSpeechEngine::received(UtteranceID id, std::int64_t firstSample, std::vector<EspeakWordMark> words) {
  // A post from an utterance that was stopped or replaced can still arrive, and the id tells it
  // apart.
  if (!current || current->id != id) return;
  if (!current->firstSample) current->firstSample = firstSample;
  for (auto& word : words) current->words.push_back(word);
  // The first samples start the output, once per utterance; after a pause, continueSpeaking starts
  // it instead.
  if (!current->playing && !current->paused) {
    current->playing = true;
    if (!output.play()) fail(id, SpeechEngineFailure::noAudioOutput);
  }
}

void EspeakSpeechEngine::synthesisEnded(UtteranceID id, bool synthesized, std::int64_t endSample) {
  if (!current || current->id != id) return;
  if (!synthesized) {
    fail(id, SpeechEngineFailure::engineUnavailable);
    return;
  }
  current->endSample = endSample;
  // Nothing to say (blank text): no sound will come.
  if (!current->firstSample) {
    // With start and end at the same sample the time heard is 0, and marking the start as reported
    // lets checkPlayback go on to the finish.
    current->firstSample = endSample;
    current->startReported = true;
    post(SpeechEngineEvent::of(SpeechEngineEvent::Kind::started, id));
  }
}

double EspeakSpeechEngine::secondsOf(std::int64_t samples) const {
  return output.sampleRate() > 0 ? static_cast<double>(std::max<std::int64_t>(samples, 0)) / output.sampleRate() : 0;
}

void EspeakSpeechEngine::checkPlayback() {
  if (!current || !current->firstSample) return;
  const UtteranceID id = current->id;
  if (!current->startReported && output.arrivedSamples() > *current->firstSample) {
    current->startReported = true;
    post(SpeechEngineEvent::of(SpeechEngineEvent::Kind::started, id));
  }
  // Nothing is heard before the first sound reaches the sink.
  if (current->paused || !current->startReported) return;
  const std::int64_t played = output.playedSamples();
  // Several words can fall due between two checks, so all those already reached are reported in
  // order.
  while (!current->words.empty() && current->words.front().sample <= played) {
    if (current->pauseRequested) {
      // Hold before the next word; it is reported when speech goes on.
      current->pauseRequested = false;
      current->paused = true;
      output.hold();
      return;
    }
    // The time is measured from the utterance's own first sample: a word at 50400 with the start
    // at 48000 is 0.1 seconds in at 24000 samples a second.
    post(SpeechEngineEvent::word(id, current->words.front().range,
                                 secondsOf(current->words.front().sample - *current->firstSample)));
    current->words.pop_front();
  }
  // Positions pass through nanoseconds: a millisecond's worth of samples counts as the end.
  const std::int64_t endTolerance = output.sampleRate() / 1000 + 1;
  // At 22050 samples a second the tolerance is 23, so an end at 44100 counts as reached from 44077
  // on. The word list must be empty first, so the finish is not reported ahead of a word.
  if (current->endSample && current->words.empty() && played + endTolerance >= *current->endSample) {
    // Worked out before the reset, which discards both positions.
    const double heard = secondsOf(*current->endSample - *current->firstSample);
    current.reset();
    *wanted = 0;
    // The clock stops with the stream, so the next utterance's timestamps follow on.
    output.hold();
    post(SpeechEngineEvent::finishedAfter(id, heard));
  }
}

void EspeakSpeechEngine::stopSpeaking() {
  if (!current) return;
  const UtteranceID id = current->id;
  *wanted = 0;
  // wanted is already 0 here, so isWanted answers no for this utterance by the time the output is
  // flushed.
  output.flush();
  current.reset();
  playbackCheck.cancel();
  post(SpeechEngineEvent::of(SpeechEngineEvent::Kind::cancelled, id));
}

// Only leaves a request; checkPlayback carries it out when the next word falls due, and sound goes
// on until then.
void EspeakSpeechEngine::pauseAtNextWord() {
  if (current && !current->paused) current->pauseRequested = true;
}

bool EspeakSpeechEngine::continueSpeaking() {
  if (!current) return false;
  // The pause had not taken effect yet, so withdrawing the request is enough and the output is
  // left alone.
  if (current->pauseRequested) {
    current->pauseRequested = false;
    return true;
  }
  if (!current->paused) return false;
  current->paused = false;
  if (!current->firstSample) return true;
  current->playing = true;
  // If the output cannot start again, the utterance ends with a failure event as well as the false
  // result.
  if (!output.play()) {
    fail(current->id, SpeechEngineFailure::noAudioOutput);
    return false;
  }
  return true;
}

void EspeakSpeechEngine::releaseAudioOutput() {
  // Does nothing during an utterance, even a paused one, which still needs the output to go on.
  if (!current) output.release();
}

} // namespace readaloud
