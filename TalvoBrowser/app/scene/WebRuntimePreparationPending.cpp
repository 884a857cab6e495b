#include "app/scene/WebRuntimePreparation.h"

// Built only while the web runtime library is not part of the build yet.
void prepareWebRuntime() {}
