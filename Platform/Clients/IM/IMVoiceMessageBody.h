/*
 * File body with a length in whole seconds, 0 until set; its type is Voice and it carries no
 * thumbnail data.
 */
#pragma once

#include "Platform/Clients/IM/IMFileMessageBody.h"

namespace clients {

class IMVoiceMessageBody final : public IMFileMessageBody {
 public:
  [[nodiscard]] IMMessageBodyType messageBodyType() const override { return IMMessageBodyType::Voice; }
  [[nodiscard]] int duration() const { return duration_; }
  void setDuration(int seconds) { duration_ = seconds; }

 private:
  int duration_ = 0;
};

}  // namespace clients
