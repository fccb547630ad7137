/*
 * Describes a simulated phone whose properties can be changed while the program runs. The settings
 * live in memory behind one mutex, while two identifiers are kept in sandbox files and cached by
 * path under the same mutex. Changes in proximity are worked out under the lock and announced
 * after it is released.
 */
#include "Platform/Foundation/Device.h"

#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Sandbox.h"

#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <algorithm>
#include <mutex>

namespace fnd {
namespace {

struct DeviceSettings {
  QString name = QStringLiteral("Korrin iPhone");
  QString modelIdentifier = QStringLiteral("iPhone7,2");
  QString systemVersion = QStringLiteral("9.3");
  QString advertisingIdentifier;
  bool cameraAvailable = true;
  bool proximityMonitoring = false;
  bool proximityNear = false;
};

// This mutex is not recursive: a function that holds it must not call another that takes it.
std::mutex& deviceMutex() {
  static std::mutex m;
  return m;
}

// The caller must hold deviceMutex() for as long as it uses the returned reference.
DeviceSettings& settings() {
  static DeviceSettings s;
  return s;
}

Q_LOGGING_CATEGORY(lcDevice, "korrin.device")

QString readStored(const QString& path) {
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    const QString stored = QString::fromUtf8(file.readAll()).trimmed();
    // A missing, unreadable or damaged file gives an empty string, which makes the caller create a
    // new identifier.
    if (!QUuid::fromString(stored).isNull()) {
      return stored;
    }
  }
  return {};
}

bool store(const QString& path, const QString& id) {
  Error error;
  if (!FileManager::writeAtomically(path, id.toUtf8(), FileManager::Protection::Default, &error)) {
    qCWarning(lcDevice).noquote() << "Device identifier not stored yet:" << error.localizedDescription();
    return false;
  }
  return true;
}

// The identifier kept in the sandbox, made on first use. One that could not be stored is kept for this run
// and stored again at the next call, so it never changes under the program's feet. Caller holds deviceMutex().
QString storedIdentifier(const QString& fileName) {
  const QString path = Sandbox::libraryPath() + QLatin1Char('/') + fileName;
  static QHash<QString, QString> known;  // by path, so a new sandbox gets its own
  static QSet<QString> unsaved;
  if (const auto it = known.constFind(path); it != known.constEnd()) {
    // The known identifier is returned whether or not this new attempt succeeds; a failure just
    // leaves the path marked for the next call.
    if (unsaved.contains(path) && store(path, *it)) {
      unsaved.remove(path);
    }
    return *it;
  }
  QString id = readStored(path);
  if (id.isEmpty()) {
    // The text form has 36 characters, hyphens included. It parses as a UUID again, as the check
    // on reading requires.
    id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (!store(path, id)) {
      unsaved.insert(path);
    }
  }
  // From here on the file is not read again in this run, so a later change to it goes unnoticed.
  known.insert(path, id);
  return id;
}

}  // namespace

QString Device::name() {
  std::lock_guard lock(deviceMutex());
  return settings().name;
}

void Device::setName(const QString& name) {
  std::lock_guard lock(deviceMutex());
  settings().name = name;
}

QString Device::modelIdentifier() {
  std::lock_guard lock(deviceMutex());
  return settings().modelIdentifier;
}

void Device::setModelIdentifier(const QString& identifier) {
  std::lock_guard lock(deviceMutex());
  settings().modelIdentifier = identifier;
}

QString Device::model() {
  // The lock is taken and released inside this call, so the tests below work on a copy. An
  // identifier with neither prefix counts as an iPhone, as \"iPhone7,2\" does.
  const QString id = modelIdentifier();
  if (id.startsWith(QLatin1String("iPad"))) {
    return QStringLiteral("iPad");
  }
  if (id.startsWith(QLatin1String("iPod"))) {
    return QStringLiteral("iPod touch");
  }
  return QStringLiteral("iPhone");
}

UserInterfaceIdiom Device::userInterfaceIdiom() {
  return modelIdentifier().startsWith(QLatin1String("iPad")) ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone;
}

QString Device::systemName() { return QStringLiteral("iOS"); }

QString Device::systemVersion() {
  std::lock_guard lock(deviceMutex());
  return settings().systemVersion;
}

void Device::setSystemVersion(const QString& version) {
  std::lock_guard lock(deviceMutex());
  settings().systemVersion = version;
}

// Parts are compared as numbers, not as text: \"9.3\" is older than \"9.10\" because 3 < 10.
// Missing parts count as 0, so \"9\" equals \"9.0\", and so do parts that are not numbers. The
// result is -1, 0 or 1.
int Device::compareVersions(const QString& a, const QString& b) {
  const QStringList left = a.split(QLatin1Char('.'));
  const QStringList right = b.split(QLatin1Char('.'));
  const auto count = std::max(left.size(), right.size());
  for (qsizetype i = 0; i < count; ++i) {
    const long long l = i < left.size() ? left[i].trimmed().toLongLong() : 0;
    const long long r = i < right.size() ? right[i].trimmed().toLongLong() : 0;
    if (l != r) {
      return l < r ? -1 : 1;
    }
  }
  return 0;
}

int Device::compareSystemVersion(const QString& version) { return compareVersions(systemVersion(), version); }

QString Device::identifier() {
  std::lock_guard lock(deviceMutex());
  // Each of the two identifiers has its own file name, so they are created and stored
  // independently.
  return storedIdentifier(QStringLiteral("korrin.device-id"));
}

QString Device::identifierForVendor() {
  std::lock_guard lock(deviceMutex());
  return storedIdentifier(QStringLiteral("korrin.vendor-id"));
}

QString Device::advertisingIdentifier() {
  std::lock_guard lock(deviceMutex());
  return settings().advertisingIdentifier;
}

void Device::setAdvertisingIdentifier(const QString& identifier) {
  std::lock_guard lock(deviceMutex());
  settings().advertisingIdentifier = identifier;
}

bool Device::isProximityMonitoringEnabled() {
  std::lock_guard lock(deviceMutex());
  return settings().proximityMonitoring;
}

bool Device::proximityState() {
  std::lock_guard lock(deviceMutex());
  // Nearness is reported only while monitoring is on, though the raw value is remembered either
  // way.
  return settings().proximityMonitoring && settings().proximityNear;
}

// Posts outside the lock: observers read the state back.
void Device::setProximityMonitoringEnabled(bool enabled) {
  bool changed = false;
  {
    std::lock_guard lock(deviceMutex());
    // This must be worked out before the new value is stored. With something near, switching from
    // off to on turns the reported state from false to true; with nothing near it stays false both
    // ways.
    changed = settings().proximityMonitoring != enabled && settings().proximityNear;
    settings().proximityMonitoring = enabled;
  }
  // The reported state changes when monitoring switches while something is near.
  if (changed) {
    NotificationCenter::defaultCenter().postNotificationName(kProximityStateDidChangeNotification);
  }
}

void Device::setProximityNear(bool near) {
  bool post = false;
  {
    std::lock_guard lock(deviceMutex());
    // Repeating the same value posts nothing. A change while monitoring is off is stored silently,
    // and shows once monitoring is switched on.
    post = settings().proximityMonitoring && settings().proximityNear != near;
    settings().proximityNear = near;
  }
  if (post) {
    NotificationCenter::defaultCenter().postNotificationName(kProximityStateDidChangeNotification);
  }
}

bool Device::isCameraAvailable() {
  std::lock_guard lock(deviceMutex());
  return settings().cameraAvailable;
}

void Device::setCameraAvailable(bool available) {
  std::lock_guard lock(deviceMutex());
  settings().cameraAvailable = available;
}

void Device::resetForTests() {
  std::lock_guard lock(deviceMutex());
  // Replaces the whole settings object, so a new field with a default is reset as well. No
  // notification is posted, and the cached identifiers and their files stay as they are.
  settings() = DeviceSettings{};
}

}  // namespace fnd
