/*
 * Finds the network module by trying the bundle's candidate places in order and keeping the first
 * that opens. The outcome, failure included, is kept for the whole process, so a failed search is
 * not repeated.
 */
#include "Platform/Net/NetWire.h"

#include "Platform/Foundation/Console.h"

#include <QStringList>

#include <atomic>

namespace net {

namespace {

// Kept apart from the static in netWire() so that openedNetWire() can look without starting the
// search.
std::atomic<NetWire*> opened{nullptr};

NetWire* open() {
#ifdef KORRIN_NET_WIRE_MODULE
  const QString built = QStringLiteral(KORRIN_NET_WIRE_MODULE);
#else
  const QString built;
#endif
  QStringList failures;
  for (const QString& path : fnd::Bundle::modulePlaces(QString::fromLatin1(kNetWireFileName), built)) {
    QString failure;
    if (auto* wire = fnd::Bundle::openModule<NetWire>(path, kNetWireEntry, QStringLiteral("network"), &failure)) {
      return wire;
    }
    failures << failure;
  }
  fnd::Console::log(
      QStringLiteral("net: the network is not available, exchanges fail (%1)").arg(failures.join(QStringLiteral("; "))));
  return nullptr;
}

}  // namespace

NetWire* netWire() {
  // Looked for once, whichever thread asks first.
  static NetWire* const wire = [] {
    NetWire* found = open();
    opened = found;
    return found;
  }();
  return wire;
}

NetWire* openedNetWire() { return opened; }

}  // namespace net
