/*
 * Hands out one shared do-nothing handler, created on first use.
 */
#include "Classes/Http/ApiError.h"

ApiErrorHandlerClass ApiError::handlerClass() {
  static const ApiErrorHandlerClass handler = std::make_shared<const ApiError>();
  return handler;
}
