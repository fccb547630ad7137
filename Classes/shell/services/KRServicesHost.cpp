/*
 * Keeps the one installed host as a bare atomic pointer and does not own it: the installer must
 * keep the host alive until it is replaced or uninstalled.
 */
#include "Classes/shell/services/KRServicesHost.h"

#include <QtGlobal>

#include <atomic>

namespace {

std::atomic<KRServicesHost*> servicesHost{nullptr};

}  // namespace

void KRServicesHost::install(KRServicesHost* host) { servicesHost.store(host); }

KRServicesHost* KRServicesHost::current() { return servicesHost.load(); }

KRServicesHost& KRServicesHost::installed() {
  KRServicesHost* const host = servicesHost.load();
  if (host == nullptr) qFatal("KRServicesHost: used before the application installed it (AppSetup::wire)");
  return *host;
}
