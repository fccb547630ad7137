#pragma once

#include "Platform/Foundation/Error.h"

#include <optional>

// Receives a synchronisation's progress on the main thread.
class KRDataSyncDelegate {
 public:
  virtual ~KRDataSyncDelegate() = default;
  virtual void dataSyncStateDidBegin() {}
  virtual void dataSyncDidBegin() {}
  virtual void dataSyncDidEndWithError(const std::optional<fnd::Error>& error) {}
  virtual void dataSyncWithPercent(float percent) {}
  // Optional: a delegate that answers (true or false) decides whether a synchronisation starts; one that
  // leaves it empty lets a running synchronisation refuse a second one.
  virtual std::optional<bool> dataSyncShouldBegin() { return std::nullopt; }
};
