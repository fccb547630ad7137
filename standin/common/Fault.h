#pragma once

#include <QString>

namespace standin {

// A failure a test orders from a stand-in. It hits the next `count` requests whose path starts with
// `pathPrefix` (every path when empty) and whose method matches (any when empty); count -1 means forever.
struct Fault {
  enum class Kind {
    HttpStatus,      // `status` with the envelope `ret`/`msg` and null data
    Delay,           // waits `delaySeconds` before handling the request normally (client time-outs)
    MalformedJSON,   // 200, JSON content type, a body that does not parse
    RetWithNullData,  // 200 with `ret` != 0, `msg` and null data
    Hold              // waits until the test lets held requests go (a service that stands still), then as usual
  };

  Kind kind = Kind::HttpStatus;
  QString pathPrefix;
  QString method;
  int count = 1;
  int status = 500;
  int ret = 0;
  QString msg;
  double delaySeconds = 0;

  [[nodiscard]] static Fault httpStatus(const QString& prefix, int status, int ret, const QString& msg = {}) {
    Fault f;
    f.pathPrefix = prefix;
    f.status = status;
    f.ret = ret;
    f.msg = msg;
    return f;
  }
  [[nodiscard]] static Fault delay(const QString& prefix, double seconds) {
    Fault f;
    f.kind = Kind::Delay;
    f.pathPrefix = prefix;
    f.delaySeconds = seconds;
    return f;
  }
  [[nodiscard]] static Fault hold(const QString& prefix, const QString& method = {}) {
    Fault f;
    f.kind = Kind::Hold;
    f.pathPrefix = prefix;
    f.method = method;
    return f;
  }
  [[nodiscard]] static Fault malformedJSON(const QString& prefix) {
    Fault f;
    f.kind = Kind::MalformedJSON;
    f.pathPrefix = prefix;
    return f;
  }
  [[nodiscard]] static Fault retWithNullData(const QString& prefix, int ret, const QString& msg) {
    Fault f;
    f.kind = Kind::RetWithNullData;
    f.pathPrefix = prefix;
    f.ret = ret;
    f.msg = msg;
    return f;
  }
};

}  // namespace standin
