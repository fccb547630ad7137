/*
 * Adds a length in whole seconds, 0 until set, to the file and thumbnail data, and reports its
 * type as Video.
 */
#pragma once

#include "Platform/Clients/IM/IMVisualMessageBody.h"

namespace clients {

class IMVideoMessageBody final : public IMVisualMessageBody {
 public:
  [[nodiscard]] IMMessageBodyType messageBodyType() const override { return IMMessageBodyType::Video; }
  [[nodiscard]] int duration() const { return duration_; }
  void setDuration(int seconds) { duration_ = seconds; }

 private:
  int duration_ = 0;
};

}  // namespace clients
