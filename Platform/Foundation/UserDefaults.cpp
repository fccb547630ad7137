#include "Platform/Foundation/UserDefaults.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Numbers.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/Sandbox.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutexLocker>

#include <limits>
#include <map>
#include <utility>

namespace fnd {
namespace {

Q_LOGGING_CATEGORY(lcDefaults, "korrin.defaults")

bool isValidSuiteName(const QString& name) {
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

bool isNumber(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
      return true;
    default:
      return false;
  }
}

// The leading number of a text, as the phone platform's numeric reading of strings does: "12abc" is 12.
double leadingNumber(const QString& text) {
  const QString t = text.trimmed();
  qsizetype end = 0;
  if (end < t.size() && (t[end] == QLatin1Char('+') || t[end] == QLatin1Char('-'))) ++end;
  while (end < t.size() &&
         (t[end].isDigit() || t[end] == QLatin1Char('.') || t[end] == QLatin1Char('e') || t[end] == QLatin1Char('E'))) {
    ++end;
  }
  // Shrink until the prefix reads, so "1e" or "1.2.3" still give their number.
  for (; end > 0; --end) {
    bool ok = false;
    const double d = t.left(end).toDouble(&ok);
    if (ok) return d;
  }
  return 0;
}

std::shared_ptr<UserDefaults> forFile(const QString& path) {
  static QMutex registryMutex;
  static std::map<QString, std::shared_ptr<UserDefaults>> registry;
  QMutexLocker lock(&registryMutex);
  auto& slot = registry[path];
  if (!slot) {
    slot = std::make_shared<UserDefaults>(path);
  }
  return slot;
}

QString preferencesPath(const QString& suiteName) {
  return Sandbox::libraryPath() + QStringLiteral("/Preferences/") + suiteName + QStringLiteral(".plist");
}

}  // namespace

std::shared_ptr<UserDefaults> UserDefaults::standardUserDefaults() {
  return forFile(preferencesPath(Bundle::bundleIdentifier()));
}

std::shared_ptr<UserDefaults> UserDefaults::suite(const QString& suiteName, FileManager::Protection protection) {
  if (!isValidSuiteName(suiteName)) {
    return nullptr;
  }
  auto defaults = forFile(preferencesPath(suiteName));
  if (protection == FileManager::Protection::OwnerOnly) {
    QMutexLocker lock(&defaults->mutex_);
    defaults->protection_ = protection;
  }
  return defaults;
}

UserDefaults::UserDefaults(QString filePath) : filePath_(std::move(filePath)) {
  if (!QFileInfo::exists(filePath_)) {
    return;
  }
  Error error;
  const auto value = PropertyList::readFile(filePath_, &error);
  if (value && value->metaType().id() == QMetaType::QVariantMap) {
    stored_ = value->toMap();
  } else {
    // Unreadable preferences start empty; the file is replaced at the next change.
    qCWarning(lcDefaults).noquote() << "Ignoring unreadable preferences" << filePath_ << error.localizedDescription();
  }
}

void UserDefaults::registerDefaults(const QVariantMap& defaults) {
  QMutexLocker lock(&mutex_);
  registered_.insert(defaults);
}

QVariant UserDefaults::objectForKey(const QString& key) const {
  QMutexLocker lock(&mutex_);
  auto it = stored_.constFind(key);
  if (it != stored_.constEnd()) return it.value();
  return registered_.value(key);
}

std::optional<QString> UserDefaults::stringForKey(const QString& key) const {
  const QVariant v = objectForKey(key);
  if (v.metaType().id() == QMetaType::QString) return v.toString();
  if (isNumber(v)) {
    if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float) {
      return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    return v.toString();
  }
  return std::nullopt;
}

std::optional<QVariantList> UserDefaults::arrayForKey(const QString& key) const {
  const QVariant v = objectForKey(key);
  if (v.metaType().id() == QMetaType::QVariantList || v.metaType().id() == QMetaType::QStringList) return v.toList();
  return std::nullopt;
}

std::optional<QVariantMap> UserDefaults::dictionaryForKey(const QString& key) const {
  const QVariant v = objectForKey(key);
  if (v.metaType().id() == QMetaType::QVariantMap) return v.toMap();
  return std::nullopt;
}

std::optional<QByteArray> UserDefaults::dataForKey(const QString& key) const {
  const QVariant v = objectForKey(key);
  if (v.metaType().id() == QMetaType::QByteArray) return v.toByteArray();
  return std::nullopt;
}

bool UserDefaults::boolForKey(const QString& key) const {
  const QVariant v = objectForKey(key);
  if (v.metaType().id() == QMetaType::Bool) return v.toBool();
  if (isNumber(v)) return v.toDouble() != 0;
  if (v.metaType().id() == QMetaType::QString) {
    const QString t = v.toString().trimmed();
    if (t.isEmpty()) return false;
    const QChar c = t.front();
    if (c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') || c == QLatin1Char('t')) return true;
    return leadingNumber(t) != 0;
  }
  return false;
}

qint64 UserDefaults::integerForKey(const QString& key) const {
  const QVariant v = objectForKey(key);
  const auto id = v.metaType().id();
  if (id == QMetaType::Bool) return v.toBool() ? 1 : 0;
  if (id == QMetaType::Double || id == QMetaType::Float) return saturatingIntegerFromDouble<qint64>(v.toDouble());
  if (isNumber(v)) return v.toLongLong();
  if (id == QMetaType::QString) {
    bool ok = false;
    const qint64 exact = v.toString().trimmed().toLongLong(&ok);
    if (ok) return exact;
    // Out-of-range texts clamp instead of overflowing.
    return saturatingIntegerFromDouble<qint64>(leadingNumber(v.toString()));
  }
  return 0;
}

double UserDefaults::doubleForKey(const QString& key) const {
  const QVariant v = objectForKey(key);
  if (v.metaType().id() == QMetaType::Bool) return v.toBool() ? 1 : 0;
  if (isNumber(v)) return v.toDouble();
  if (v.metaType().id() == QMetaType::QString) return leadingNumber(v.toString());
  return 0;
}

bool UserDefaults::setObject(const QVariant& value, const QString& key) {
  if (!value.isValid()) {
    removeObjectForKey(key);
    return true;
  }
  Error error;
  // The value goes through the writer first so a bad one never reaches the stored set.
  if (!PropertyList::write(value, &error)) {
    qCWarning(lcDefaults).noquote() << "Refusing a value for" << key << error.localizedDescription();
    return false;
  }
  QMutexLocker lock(&mutex_);
  // A value the file already holds costs no durable write (a start sets several such).
  if (const auto it = stored_.constFind(key); it != stored_.constEnd() && !dirty_ &&
                                              it->metaType() == value.metaType() && *it == value &&
                                              QFileInfo::exists(filePath_)) {
    return true;
  }
  stored_.insert(key, value);
  dirty_ = true;
  return writeLocked();
}

void UserDefaults::setBool(bool value, const QString& key) { setObject(QVariant(value), key); }
void UserDefaults::setInteger(qint64 value, const QString& key) { setObject(QVariant(value), key); }
void UserDefaults::setDouble(double value, const QString& key) { setObject(QVariant(value), key); }
void UserDefaults::setString(const QString& value, const QString& key) { setObject(QVariant(value), key); }

void UserDefaults::removeObjectForKey(const QString& key) {
  QMutexLocker lock(&mutex_);
  if (stored_.remove(key) > 0) {
    dirty_ = true;
    writeLocked();
  }
}

bool UserDefaults::synchronize() {
  QMutexLocker lock(&mutex_);
  return !dirty_ || writeLocked();
}

QVariantMap UserDefaults::dictionaryRepresentation() const {
  QMutexLocker lock(&mutex_);
  QVariantMap all = registered_;
  all.insert(stored_);
  return all;
}

bool UserDefaults::writeLocked() {
  const QString folder = QFileInfo(filePath_).absolutePath();
  Error error;
  if (!FileManager::createDirectory(folder, true, &error) ||
      !PropertyList::writeFile(stored_, filePath_, protection_, &error)) {
    qCWarning(lcDefaults).noquote() << "Preferences not written:" << error.localizedDescription();
    return false;
  }
  dirty_ = false;
  return true;
}

}  // namespace fnd
