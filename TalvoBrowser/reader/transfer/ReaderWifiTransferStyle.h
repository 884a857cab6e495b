#pragma once
// The Wi-Fi transfer sheet's look, in the light and dark palettes.
void installReaderWifiTransferStyle();
