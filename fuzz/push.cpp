// The push frame from the broker: whatever arrives parses to a frame or to nothing, and a frame that parsed
// survives its own round trip unchanged.
#include "Platform/Clients/Push/PushFrame.h"

#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    QLoggingCategory::setFilterRules(QStringLiteral("korrin.json.warning=false"));
    return true;
  }();
  (void)quiet;
  const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto frame = clients::PushFrame::parse(body);
  if (!frame) {
    return 0;
  }
  if (!clients::PushFrame::isValidId(frame->id)) {
    std::abort();
  }
  const auto again = clients::PushFrame::parse(frame->serialize());
  if (!again || again->id != frame->id || again->payload != frame->payload) {
    std::abort();
  }
  (void)clients::PushFrame::isValidTopicLevel(QString::fromUtf8(frame->payload));
  return 0;
}
