#include "Libraries/KRLibrariesHost/KRLibrariesHost.h"

#include <QtGlobal>

#include <atomic>

namespace {

std::atomic<KRLibrariesHost*> librariesHost{nullptr};

}  // namespace

void KRLibrariesHost::install(KRLibrariesHost* host) { librariesHost.store(host); }

KRLibrariesHost* KRLibrariesHost::current() { return librariesHost.load(); }

KRLibrariesHost& KRLibrariesHost::installed() {
  KRLibrariesHost* const host = librariesHost.load();
  if (host == nullptr) qFatal("KRLibrariesHost: used before the application installed it (AppSetup::wire)");
  return *host;
}
