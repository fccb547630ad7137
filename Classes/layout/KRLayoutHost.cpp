/*
 * Keeps the installed host in an atomic pointer that does not own it; current() may return null,
 * while installed() ends the program through qFatal.
 */
#include "Classes/layout/KRLayoutHost.h"

#include <QtGlobal>

#include <atomic>

namespace {

std::atomic<KRLayoutHost*> layoutHost{nullptr};

}  // namespace

void KRLayoutHost::install(KRLayoutHost* host) { layoutHost.store(host); }

KRLayoutHost* KRLayoutHost::current() { return layoutHost.load(); }

KRLayoutHost& KRLayoutHost::installed() {
  KRLayoutHost* const host = layoutHost.load();
  if (host == nullptr) qFatal("KRLayoutHost: used before the application installed it (AppSetup::wire)");
  return *host;
}
