#pragma once

#include "Platform/Clients/IM/IMVisualMessageBody.h"

namespace clients {

class IMImageMessageBody final : public IMVisualMessageBody {
 public:
  [[nodiscard]] IMMessageBodyType messageBodyType() const override { return IMMessageBodyType::Image; }
  // JPEG quality the picture is sent with, 0 to 1.
  [[nodiscard]] double compressionRatio() const { return compressionRatio_; }
  void setCompressionRatio(double v) { compressionRatio_ = v; }

 private:
  double compressionRatio_ = 0.6;
};

}  // namespace clients
