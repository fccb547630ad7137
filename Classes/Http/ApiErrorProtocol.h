#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Net/URLRequest.h"

#include <memory>

// What an error handler of a service client answers. A client holds its handler as an object of this
// kind (the handler "class"); the handlers themselves keep no state.
class ApiErrorProtocol {
 public:
  virtual ~ApiErrorProtocol() = default;
  virtual void handleError(const fnd::Error& error) const = 0;
  virtual void handleAuthFailed(const fnd::Error& error) const = 0;
  // The request is absent when the failure came without one.
  virtual void handleAuthFailed(const fnd::Error& error, const net::URLRequest* request) const = 0;
};

using ApiErrorHandlerClass = std::shared_ptr<const ApiErrorProtocol>;
