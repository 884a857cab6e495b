// The build's sponsored-service settings (CMake: TALVO_SPONSORED_SERVICE_HOST,
// TALVO_SPONSORED_MAKER_DOMAIN), empty unless a build names them.
#include "home/HomeSponsoredShortcutPolicy.h"

#ifndef TALVO_SPONSORED_SERVICE_HOST
#define TALVO_SPONSORED_SERVICE_HOST ""
#endif
#ifndef TALVO_SPONSORED_MAKER_DOMAIN
#define TALVO_SPONSORED_MAKER_DOMAIN ""
#endif

HomeSponsoredServiceSettings HomeSponsoredServiceSettings::fromBuild() {
  return {TALVO_SPONSORED_SERVICE_HOST, TALVO_SPONSORED_MAKER_DOMAIN};
}
