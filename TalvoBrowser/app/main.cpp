#include "app/scene/TalvoBrowserApp.h"

int main(int argc, char** argv) {
  auto application = TalvoBrowserApp::create();
  return application->run(argc, argv);
}
