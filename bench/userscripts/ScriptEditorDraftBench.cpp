// What the script editor does on each keystroke of a 200 KB script: the text
// is read out of the editor's buffer (paid anyway), and the record it would
// save is built again from it. Target: the record under 2 ms. Run under a
// display (xvfb-run).
#include <gtkmm.h>
#include <gtkmm/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "userscripts/TalvoScriptsSheet.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t scriptBytes = 200'000;
constexpr int keystrokes = 300;

std::string largeScript() {
  std::string text(newUserScriptTemplate);
  text += "\n";
  int line = 0;
  while (text.size() < scriptBytes)
    text += "const value" + std::to_string(line++) + " = document.querySelectorAll('article p').length * 2;\n";
  return text;
}

void report(const char* name, const std::vector<double>& times) {
  auto sorted = times;
  std::sort(sorted.begin(), sorted.end());
  std::printf("%-44s median %6.3f ms  p95 %6.3f ms  max %6.3f ms\n", name, sorted[sorted.size() / 2],
              sorted[sorted.size() * 95 / 100], sorted.back());
}

double timed(const std::function<void()>& step) {
  const auto start = Clock::now();
  step();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main() {
  gtk_init();
  Gtk::init_gtkmm_internals();
  auto buffer = Gtk::TextBuffer::create();
  buffer->set_text(largeScript());
  // The manager's requests go nowhere.
  struct Nobody : TalvoScriptsOwner {
    void setEnabled(const std::string&, bool) override {}
    void resetDomainOverride() override {}
    void install(const UserScriptRecord&) override {}
    void save(const UserScriptRecord&) override {}
    void remove(const std::string&) override {}
    void download(const foundation::URL&, std::function<void(DownloadResult)>) override {}
    void openURL(const foundation::URL&) override {}
    void dismiss() override {}
  } nobody;
  TalvoScriptsSheet sheet({}, nobody);
  sheet.startNewScript();

  std::vector<double> reading;
  std::vector<double> rebuilding;
  for (int i = 0; i < keystrokes; ++i) {
    // A key typed at the end of the script's body.
    buffer->insert(buffer->end(), "x");
    std::string text;
    reading.push_back(timed([&] { text = buffer->get_text(buffer->begin(), buffer->end(), true).raw(); }));
    rebuilding.push_back(timed([&] { sheet.setEditorDraft(std::move(text)); }));
    if (!sheet.editorDraftRecord()) return 1;
  }
  std::printf("%zu-byte script, %d keystrokes\n", buffer->get_text().bytes(), keystrokes);
  report("text read out of the GtkTextBuffer", reading);
  report("draft record rebuilt", rebuilding);
  return 0;
}
