#pragma once

#include "Platform/Clients/IM/IMMessageBody.h"

namespace clients {

// A command: an action text and nothing else; not shown in the conversation.
class IMCommandMessageBody final : public IMMessageBody {
 public:
  explicit IMCommandMessageBody(QString action = {}) : action_(std::move(action)) {}
  [[nodiscard]] IMMessageBodyType messageBodyType() const override { return IMMessageBodyType::Command; }
  [[nodiscard]] const QString& action() const { return action_; }
  void setAction(const QString& v) { action_ = v; }

 private:
  QString action_;
};

}  // namespace clients
