#pragma once
// What a read-aloud controller tells its views, in one place.
#include <sigc++/signal.h>

#include <string>

namespace readaloud {

struct ReaderSpeechEvents {
  // After any published value changed, its parts' included.
  sigc::signal<void()> changed;
  // A session ended because speech could not start; the argument is the message key.
  sigc::signal<void(const std::string&)> failed;
  // Reading moved on to another chunk, by itself or by a navigation; the argument is its index.
  sigc::signal<void(int)> chunkMoved;
};

} // namespace readaloud
