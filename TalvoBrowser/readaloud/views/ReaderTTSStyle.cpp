#include "readaloud/views/ReaderTTSStyle.h"

#include "palvik/PalvikStyle.h"

#include <fmt/format.h>

namespace readaloud {

ReaderTTSGradient readerTTSPanelGradient() { return {{98, 107, 108}, {88, 98, 99}, {62, 69, 70}}; }

std::string readerTTSGradientCss(const ReaderTTSGradient& gradient) {
  std::string stops;
  for (const auto& stop : gradient)
    stops += fmt::format("{}rgb({},{},{})", stops.empty() ? "" : ", ", stop.red, stop.green, stop.blue);
  if (gradient.size() == 1) stops += ", " + stops;
  return gradient.empty() ? "none" : fmt::format("linear-gradient(to bottom, {})", stops);
}

void installReaderTTSStyle() {
  palvik::installDisplayStyle("talvo-readaloud", Gdk::Display::get_default(), std::string(R"css(
.tts-panel { color: rgba(255,255,255,1); }
.tts-panel button { background: none; background-image: none; border: none; box-shadow: none; outline: none;
  color: inherit; padding: 0; min-height: 0; min-width: 0; }
.tts-panel button:disabled { opacity: 0.35; }
.tts-panel button:focus-visible { outline: 2px solid rgba(255,255,255,0.6); outline-offset: 1px; }
.tts-status-band { background-color: rgb(98,107,108); }
.tts-backdrop { background-color: rgba(0,0,0,0.16); }
.tts-chapter-line { font-size: 19px; font-weight: 900; color: rgba(255,255,255,1); }
.tts-title-line { font-size: 13px; font-weight: bold; color: rgba(255,255,255,0.68); }
.tts-row { border-radius: 8px; padding: 4px 0; }
.tts-row .tts-row-text { font-size: 17px; font-weight: bold; color: rgba(255,255,255,0.68); }
.tts-row.current { background-color: rgba(255,255,255,0.09); padding: 4px 8px; }
.tts-row.current .tts-row-text { font-size: 18px; font-weight: 900; color: rgba(255,255,255,0.96); }
.tts-control { color: rgba(255,255,255,0.86); }
.tts-control-title { font-size: 11px; font-weight: bold; }
.tts-transport { color: rgba(255,255,255,1); }
.tts-play-pause { background-color: white; border-radius: 9999px; color: rgba(88,96,99,0.74);
  box-shadow: 0 0 18px rgba(0,0,0,0.28); }
.tts-progress-pill { background-color: white; border-radius: 9999px; color: rgb(110,104,100);
  font-size: 12px; font-weight: 900; }
.tts-progress:focus-visible { outline: 2px solid rgba(255,255,255,0.6); }
.tts-floating-pill { background-color: rgba(94,94,92,0.7804); border-radius: 9999px; padding: 0 6px;
  box-shadow: 0 4px 12px rgba(0,0,0,0.24); }
.tts-floating-menu { color: rgba(255,255,255,0.88); }
.tts-floating-play { color: rgba(255,255,255,0.98); }
.tts-floating-stop { color: rgba(255,255,255,0.92); }
.tts-floating-pill button { background: none; background-image: none; border: none; box-shadow: none;
  padding: 0; min-height: 0; min-width: 0; }
)css"));
}

} // namespace readaloud
