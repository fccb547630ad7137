#pragma once

#include "Classes/shell/KRAppDelegate.h"

#include <QUrl>

#include <memory>

// What the program wires before launch: the neighbours the start-up and life cycle hand work to, and the
// clients whose servers come only from configuration.
namespace AppSetup {

// The program's AppEnvironment as every lower layer's host, then the chat server: what main() runs before
// launch, and what the wiring tests run.
void wire(const std::shared_ptr<KRAppDelegate>& delegate);

// The chat server from the configuration's "chat" section (host, port, domain, upload_service,
// file_url_prefix); without one the client keeps its defaults. Only a loopback server is spoken to in the
// clear.
void configureChatServer();

// The phone's language and region from the configuration's "device" section ("locale", e.g. "zh_CN"): the
// platform's dates, weekday and month names, morning and afternoon marks and album names follow it. Without one
// the host's stays. What main() runs first; tests keep their own fixed locale.
void applyDeviceLocale();

// A link handed in from outside (see LinkRelay): the application's own scheme goes to the delegate as an
// inbound link, the in-app schemes to the link routing. Answers whether it was taken.
bool routeLink(const QUrl& link);

}  // namespace AppSetup
