// Times detection plus decoding of a 20 MB book in legacy encodings: French
// windows-1252, Russian windows-1251 and Japanese EUC-JP (target < 100 ms each),
// and detection alone. The same program built against an older checkout gives
// the figures before a change (it uses only ReaderDocument::decodeText).
#include "reader/formats/ReaderDocument.h"
#include "reader/formats/TextEncodingDetection.h"

#include <iconv.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

constexpr std::size_t bookBytes = 20'000'000;

std::string converted(const char* encoding, const std::string& utf8) {
  const iconv_t descriptor = iconv_open(encoding, "UTF-8");
  std::string out(utf8.size() * 2, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  iconv(descriptor, &in, &inLeft, &outPtr, &outLeft);
  iconv_close(descriptor);
  out.resize(out.size() - outLeft);
  return out;
}

// About `bytes` bytes once encoded: the paragraph again and again, in numbered chapters.
std::string book(const char* encoding, const std::string& heading, const std::string& paragraph) {
  std::string utf8;
  std::string encoded;
  for (int chapter = 1; encoded.size() < bookBytes; ++chapter) {
    std::string piece = heading + " " + std::to_string(chapter) + "\n\n";
    for (int k = 0; k < 40; ++k) piece += paragraph + "\n\n";
    encoded += converted(encoding, piece);
  }
  encoded.resize(bookBytes);
  const auto lastLine = encoded.rfind('\n');
  encoded.resize(lastLine + 1);
  return encoded;
}

double milliseconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// Processor time of every thread of the process so far: on a busy machine it
// tells the work from the wait.
double processorMilliseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void measure(const char* label, const std::string& data) {
  double bestDecode = 1e9;
  double bestDecodeProcessor = 1e9;
  double bestDetect = 1e9;
  std::string first;
  for (int run = 0; run < 5; ++run) {
    auto start = std::chrono::steady_clock::now();
    const double processorStart = processorMilliseconds();
    const auto text = reader::ReaderDocument::decodeText(data);
    bestDecode = std::min(bestDecode, milliseconds(start));
    bestDecodeProcessor = std::min(bestDecodeProcessor, processorMilliseconds() - processorStart);
    if (run == 0) first = text ? text->substr(0, text->find('\n')) : "(not decoded)";
    start = std::chrono::steady_clock::now();
    (void)reader::detectedLegacyEncoding(data);
    bestDetect = std::min(bestDetect, milliseconds(start));
  }
  std::printf("%-22s %4.1f MB: detect %5.2f ms, detect + decode %6.1f ms (target < 100 ms; processor time of all "
              "threads %6.1f ms); first line: %s\n",
              label, static_cast<double>(data.size()) / 1e6, bestDetect, bestDecode, bestDecodeProcessor,
              first.c_str());
}

} // namespace

int main() {
  measure("French windows-1252",
          book("WINDOWS-1252", "Chapitre",
               "L’œuf était posé sur la table, et personne ne savait d’où il venait. « C’est étrange », dit Élise ; "
               "qu’à cela ne tienne : l’été dernier, son frère avait trouvé un nid d’hirondelles sous le toit."));
  measure("Russian windows-1251",
          book("WINDOWS-1251", "Глава",
               "В тот вечер в доме собрались все родственники. Бабушка испекла пирог с капустой, дедушка достал "
               "из погреба старое вино, а дети бегали по комнатам и смеялись."));
  measure("Japanese EUC-JP",
          book("EUC-JP", "第",
               "朝早く目が覚めると、窓の外はまだ薄暗かった。台所からは母が味噌汁を作る音が聞こえてくる。"
               "私は布団から出て、縁側に座って庭を眺めた。"));
  return 0;
}
