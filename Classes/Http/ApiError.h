#pragma once

#include "Classes/Http/ApiErrorProtocol.h"

// The base of error handlers, and a handler that swallows everything.
class ApiError : public ApiErrorProtocol {
 public:
  void handleError(const fnd::Error&) const override {}
  void handleAuthFailed(const fnd::Error&) const override {}
  void handleAuthFailed(const fnd::Error&, const net::URLRequest*) const override {}

  [[nodiscard]] static ApiErrorHandlerClass handlerClass();
};
