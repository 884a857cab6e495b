/*
 * Passes the call on to the nembra web page library.
 */
#include "app/scene/WebRuntimePreparation.h"

#include "nembra/WebPageModel.h"

void prepareWebRuntime() { nembra::prepareWebContentProcessDefaults(); }
