#pragma once

#include <QString>

namespace fnd {

enum class UserInterfaceIdiom { Phone, Pad };

// The device the program runs on. Name, model and system version are settings (tests and the desktop run
// choose them); the per-device identifier and the vendor identifier are made once and kept in the sandbox's
// Library/, so they are the same on every call and every run with that sandbox.
class Device final {
 public:
  [[nodiscard]] static QString name();
  static void setName(const QString& name);

  // Hardware model identifier ("iPhone7,2", "iPad4,1").
  [[nodiscard]] static QString modelIdentifier();
  static void setModelIdentifier(const QString& identifier);
  // "iPhone", "iPad" or "iPod touch", from the identifier.
  [[nodiscard]] static QString model();
  [[nodiscard]] static UserInterfaceIdiom userInterfaceIdiom();

  [[nodiscard]] static QString systemName();
  [[nodiscard]] static QString systemVersion();
  static void setSystemVersion(const QString& version);
  // Numeric, component by component ("9.10" > "9.2", "9.0" == "9"): -1, 0 or 1 for the device's version
  // against the given one.
  [[nodiscard]] static int compareSystemVersion(const QString& version);
  [[nodiscard]] static int compareVersions(const QString& a, const QString& b);

  // The stable per-device identifier (upper-case UUID text).
  [[nodiscard]] static QString identifier();
  [[nodiscard]] static QString identifierForVendor();
  // Empty when the platform offers none (the default here).
  [[nodiscard]] static QString advertisingIdentifier();
  static void setAdvertisingIdentifier(const QString& identifier);

  // The proximity sensor. While monitoring is off the state reads "not near" and nothing is posted; while it is
  // on, every change of the reported state posts kProximityStateDidChangeNotification (on the caller's thread).
  static inline const QString kProximityStateDidChangeNotification =
      QStringLiteral("UIDeviceProximityStateDidChangeNotification");
  [[nodiscard]] static bool isProximityMonitoringEnabled();
  static void setProximityMonitoringEnabled(bool enabled);
  [[nodiscard]] static bool proximityState();
  // Test hook: what the sensor senses (an ear close by or not).
  static void setProximityNear(bool near);

  [[nodiscard]] static bool isCameraAvailable();
  static void setCameraAvailable(bool available);

  // Test hook: settings back to their defaults. Identifiers follow the sandbox in use.
  static void resetForTests();
};

}  // namespace fnd
