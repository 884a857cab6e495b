#pragma once
// A range of UTF-16 code units inside one chunk of text.
namespace readaloud {

struct ReaderSpeechRange {
  int location = 0;
  int length = 0;

  int end() const { return location + length; }
  bool operator==(const ReaderSpeechRange&) const = default;
};

} // namespace readaloud
