// Push and notification payloads: whatever bytes arrive read as a dictionary or as nothing, and a payload read
// from them names only a kind the program knows (or none), only decimal ids, and only texts for its texts. The
// remote-notification form of the same bytes reads the same.
#include "Classes/discover/services/KRPushPayload.h"

#include <QVariantMap>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool decimal(const std::optional<QString>& id) {
  if (!id) {
    return true;
  }
  if (id->isEmpty()) {
    return false;
  }
  for (const QChar c : *id) {
    if (c < u'0' || c > u'9') {
      return false;
    }
  }
  return true;
}

bool known(KRPushType t) {
  return t == KRPushTypeNone || (t >= KRPushTypeNote && t <= KRPushTypeSystemNotice) ||
         (t >= KRPushTypeOmelaFirst && t <= KRPushTypeOmelaLast);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto map = KRPushPayload::mapFromJSON(bytes);
  const auto remote = KRPushPayload::mapFromRemoteUserInfo({{QStringLiteral("payload"), QString::fromUtf8(bytes)}});
  if (map.has_value() != remote.has_value() && QString::fromUtf8(bytes).toUtf8() == bytes) {
    std::abort();
  }
  if (!map) {
    return 0;
  }
  const auto p = KRPushPayload::fromMap(*map);
  if (!known(p.type) || !decimal(p.id) || !decimal(p.nid)) {
    std::abort();
  }
  if (p.type != KRPushTypeNone && (!p.rawType || *p.rawType != static_cast<qint64>(p.type))) {
    std::abort();
  }
  const auto text = map->value(QStringLiteral("c"));
  if (p.text && (text.typeId() != QMetaType::QString || *p.text != text.toString())) {
    std::abort();
  }
  // The whole dictionary as a remote notification's user info (no "payload" entry) reads the same.
  const auto direct = KRPushPayload::mapFromRemoteUserInfo(*map);
  if (!map->contains(QStringLiteral("payload")) && (!direct || *direct != *map)) {
    std::abort();
  }
  return 0;
}
