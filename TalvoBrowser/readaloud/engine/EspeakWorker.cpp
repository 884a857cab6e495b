#include "readaloud/engine/EspeakWorker.h"

#include "foundation/AsciiText.h"
#include "foundation/Utf16.h"
#include "language/LocaleIdentifier.h"
#include "readaloud/voices/SpeechLanguage.h"
#include "runtime/BackgroundThreads.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>
#include <glib.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <stop_token>

namespace readaloud {

namespace {

// The file every espeak-ng data folder holds.
constexpr const char* dataMarkerFile = "phontab";

using FolderKey = std::optional<std::string>;

FolderKey keyOf(const std::optional<std::filesystem::path>& folder) {
  return folder ? FolderKey(folder->string()) : std::nullopt;
}

struct VoiceLanguage {
  int priority; // lower is preferred
  std::string tag;
};

// The languages of a voice entry: (priority byte, tag) pairs, each tag ends with a
// zero byte, the list with an extra zero.
std::vector<VoiceLanguage> voiceLanguages(const char* list) {
  std::vector<VoiceLanguage> languages;
  if (!list) return languages;
  while (*list) {
    const char* tag = list + 1; // after the priority byte
    languages.push_back({static_cast<unsigned char>(*list), tag});
    list = tag + std::strlen(tag) + 1;
  }
  return languages;
}

void listVoices(EspeakSetup& setup) {
  std::vector<ReaderSpeechVoice>& voices = setup.voices;
  const espeak_VOICE** list = espeak_ListVoices(nullptr);
  for (std::size_t i = 0; list && list[i]; ++i) {
    const espeak_VOICE* voice = list[i];
    if (!voice->identifier || !voice->name) continue;
    const std::string identifier = voice->identifier;
    // Variants and external synthesizer voices are not voices of their own.
    if (identifier.starts_with("!v") || identifier.starts_with("mb/") || identifier.starts_with("variant")) continue;
    const auto languages = voiceLanguages(voice->languages);
    if (languages.empty()) continue;
    voices.push_back({identifier, voice->name, SpeechLanguage::canonicalTag(languages.front().tag),
                      ReaderSpeechVoiceQuality::defaultQuality, false});
    for (const auto& language : languages)
      setup.voiceTags.push_back({identifier, SpeechLanguage::canonicalTag(language.tag), language.priority});
  }
}

// espeak knows languages by their lower-case primary tag and region ("en-us", "zh").
std::string espeakLanguage(const std::string& identifier) {
  const LocaleParts parts = SpeechLanguage::canonicalParts(identifier);
  if (parts.language.empty()) return "en";
  if (!parts.region.empty() && parts.script.empty())
    return foundation::asciiLowercased(parts.language + "-" + parts.region);
  return foundation::asciiLowercased(parts.language);
}

struct Synthesis {
  const EspeakSynthesisRequest* request = nullptr;
  int sampleRate = 0;
  std::int64_t samples = 0;
  std::stop_token quit;
};

thread_local Synthesis* currentSynthesis = nullptr;

int synthCallback(short* samples, int count, espeak_EVENT* events) {
  Synthesis* synthesis = currentSynthesis;
  // Quitting stops the text being spoken at its next block.
  if (!synthesis || synthesis->quit.stop_requested()) return 1;
  std::vector<EspeakWordMark> words;
  const std::string& text = synthesis->request->text;
  for (espeak_EVENT* event = events; event && event->type != espeakEVENT_LIST_TERMINATED; ++event) {
    if (event->type != espeakEVENT_WORD || event->length <= 0 || event->text_position < 1) continue;
    // espeak counts code points from 1.
    const std::size_t first = static_cast<std::size_t>(event->text_position - 1);
    const std::size_t start = foundation::codePointToUtf16Offset(text, first);
    const std::size_t end = foundation::codePointToUtf16Offset(text, first + static_cast<std::size_t>(event->length));
    if (end <= start) continue;
    const std::int64_t sample = static_cast<std::int64_t>(event->audio_position) * synthesis->sampleRate / 1000;
    words.push_back({sample, {static_cast<int>(start), static_cast<int>(end - start)}});
  }
  synthesis->samples += count;
  return synthesis->request->deliver(samples, count, std::move(words)) ? 0 : 1;
}

} // namespace

struct EspeakWorker::State {
  std::mutex mutex;
  std::condition_variable_any wake;
  std::deque<std::function<void()>> jobs;
  bool running = false; // guarded by mutex: a worker thread is there to take jobs

  // Worker thread only.
  bool initialised = false;
  FolderKey initialisedFolder;
  std::shared_ptr<const EspeakSetup> current;

  // Guarded by setupMutex: answers already known, by folder.
  std::mutex setupMutex;
  std::map<FolderKey, std::shared_ptr<const EspeakSetup>> setups;

  // Worker thread only.
  std::stop_token quit;

  // The worker starts with the first job, and again after quitting ended it.
  static void post(const std::shared_ptr<State>& self, std::function<void()> job) {
    bool start = false;
    {
      std::lock_guard lock(self->mutex);
      self->jobs.push_back(std::move(job));
      start = !std::exchange(self->running, true);
    }
    if (start)
      runtime::startBackgroundThread("espeak", [self](std::stop_token stop) { self->run(std::move(stop)); });
    else
      self->wake.notify_one();
  }

  // Once quitting asks it to stop, the jobs already given still end (each
  // synthesis at its first block, so whoever waits on one is answered), then
  // the thread returns.
  void run(std::stop_token stop) {
    quit = std::move(stop);
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, quit, [&] { return !jobs.empty(); });
        if (jobs.empty()) {
          running = false;
          return;
        }
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      job();
    }
  }

  // Worker thread.
  std::shared_ptr<const EspeakSetup> prepare(const std::optional<std::filesystem::path>& folder) {
    const FolderKey key = keyOf(folder);
    if (current && initialisedFolder == key) return current;
    auto setup = std::make_shared<EspeakSetup>();
    std::error_code error;
    if (folder && !std::filesystem::exists(*folder / dataMarkerFile, error)) {
      g_warning("espeak-ng data missing in %s", folder->string().c_str());
      remember(key, setup);
      return setup;
    }
    if (initialised) {
      espeak_ng_Terminate();
      initialised = false;
      current.reset();
    }
    espeak_ng_InitializePath(folder ? folder->c_str() : nullptr);
    espeak_ng_ERROR_CONTEXT context = nullptr;
    espeak_ng_STATUS status = espeak_ng_Initialize(&context);
    if (status == ENS_OK) status = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, blockMilliseconds, nullptr);
    if (status != ENS_OK) {
      char message[512] = {};
      espeak_ng_GetStatusCodeMessage(status, message, sizeof message);
      g_warning("espeak-ng could not start: %s", message);
      espeak_ng_ClearErrorContext(&context);
      remember(key, setup);
      return setup;
    }
    initialised = true;
    initialisedFolder = key;
    espeak_SetSynthCallback(synthCallback);
    setup->isAvailable = true;
    setup->sampleRate = espeak_ng_GetSampleRate();
    listVoices(*setup);
    current = setup;
    remember(key, setup);
    return setup;
  }

  void remember(const FolderKey& key, std::shared_ptr<const EspeakSetup> setup) {
    std::lock_guard lock(setupMutex);
    setups[key] = std::move(setup);
  }

  // Worker thread.
  void synthesize(const EspeakSynthesisRequest& request) {
    const auto setup = prepare(request.dataFolder);
    if (!setup->isAvailable) {
      request.finish(false);
      return;
    }
    if (!request.begin()) {
      request.finish(true);
      return;
    }
    bool voiceSet = false;
    if (request.voiceID) voiceSet = espeak_ng_SetVoiceByName(request.voiceID->c_str()) == ENS_OK;
    if (!voiceSet) {
      const std::string language = espeakLanguage(request.languageIdentifier);
      espeak_VOICE selector{};
      selector.languages = language.c_str();
      if (espeak_ng_SetVoiceByProperties(&selector) != ENS_OK) {
        const std::string primary = language.substr(0, language.find('-'));
        selector.languages = primary.c_str();
        espeak_ng_SetVoiceByProperties(&selector);
      }
    }
    espeak_ng_SetParameter(espeakRATE, request.wordsPerMinute, 0);
    Synthesis synthesis{&request, setup->sampleRate, 0, quit};
    currentSynthesis = &synthesis;
    // Plain UTF-8: no markup and no phoneme input, so text is spoken as written.
    const espeak_ng_STATUS status = espeak_ng_Synthesize(request.text.c_str(), request.text.size() + 1, 0,
                                                         POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    currentSynthesis = nullptr;
    request.finish(status == ENS_OK || status == ENS_SPEECH_STOPPED);
  }
};

EspeakWorker::EspeakWorker() : state(std::make_shared<State>()) {}

EspeakWorker& EspeakWorker::shared() {
  // Lives as long as the process; quitting ends its thread.
  static EspeakWorker* const worker = new EspeakWorker();
  return *worker;
}

std::shared_ptr<const EspeakSetup> EspeakWorker::setup(const std::optional<std::filesystem::path>& dataFolder) {
  const FolderKey key = keyOf(dataFolder);
  {
    std::lock_guard lock(state->setupMutex);
    if (auto found = state->setups.find(key); found != state->setups.end()) return found->second;
  }
  auto answer = std::make_shared<std::promise<std::shared_ptr<const EspeakSetup>>>();
  auto future = answer->get_future();
  State::post(state, [state = state, dataFolder, answer] { answer->set_value(state->prepare(dataFolder)); });
  return future.get();
}

void EspeakWorker::synthesize(EspeakSynthesisRequest request) {
  State::post(state, [state = state, request = std::move(request)] { state->synthesize(request); });
}

} // namespace readaloud
