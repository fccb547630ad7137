#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Net/URLRequest.h"
#include "Platform/Net/URLResponse.h"

#include <QByteArray>

#include <optional>

namespace net {

// A request that blocks its caller until the reply or the time-out. It runs on a thread of its own, so the
// main thread may call it without its event loop turning underneath it.
class SynchronousRequest final {
 public:
  struct Result {
    std::optional<URLResponse> response;
    QByteArray data;
    std::optional<fnd::Error> error;
  };

  [[nodiscard]] static Result send(const URLRequest& request, double timeoutSeconds);
};

}  // namespace net
