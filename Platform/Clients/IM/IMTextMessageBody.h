/*
 * Message body that holds only text; its type is Text, so code holding the base class can tell
 * which kind it has.
 */
#pragma once

#include "Platform/Clients/IM/IMMessageBody.h"

namespace clients {

class IMTextMessageBody final : public IMMessageBody {
 public:
  explicit IMTextMessageBody(QString text = {}) : text_(std::move(text)) {}
  [[nodiscard]] IMMessageBodyType messageBodyType() const override { return IMMessageBodyType::Text; }
  [[nodiscard]] const QString& text() const { return text_; }
  void setText(const QString& text) { text_ = text; }

 private:
  QString text_;
};

}  // namespace clients
