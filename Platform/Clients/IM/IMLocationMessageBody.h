/*
 * Carries a point and its address text as plain values, with no range check on the coordinates.
 */
#pragma once

#include "Platform/Clients/IM/IMMessageBody.h"

namespace clients {

class IMLocationMessageBody final : public IMMessageBody {
 public:
  IMLocationMessageBody() = default;
  IMLocationMessageBody(double latitude, double longitude, QString address)
      : latitude_(latitude), longitude_(longitude), address_(std::move(address)) {}
  [[nodiscard]] IMMessageBodyType messageBodyType() const override { return IMMessageBodyType::Location; }
  [[nodiscard]] double latitude() const { return latitude_; }
  void setLatitude(double v) { latitude_ = v; }
  [[nodiscard]] double longitude() const { return longitude_; }
  void setLongitude(double v) { longitude_ = v; }
  [[nodiscard]] const QString& address() const { return address_; }
  void setAddress(const QString& v) { address_ = v; }

 private:
  // An unset location reads as 0, 0, which is also a real point, so the coordinates alone do not
  // show whether they were set.
  double latitude_ = 0;
  double longitude_ = 0;
  QString address_;
};

}  // namespace clients
