#pragma once

#include "Classes/discover/KRWebBridge.h"

class KRWebViewController;

// What a service page asks of the screens around the browser through its bridge: the share sheet and the sharing
// client, the composer, posting a ready note, the QR scanner and the album picker.
namespace KRWebBridgeScreens {

void install(KRWebViewController& browser, KRWebBridge::Hooks& hooks);

}  // namespace KRWebBridgeScreens
