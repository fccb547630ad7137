#include "Classes/community/services/OMUserInfo.h"

#include "Classes/Http/community/OMHttpApi.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/community/services/OMCacheManager.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRRefreshOperation.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/helpers/NSString+Extension.h"
#include "Classes/shell/services/Tools.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/KeyedUnarchiver.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QDir>

FND_DEFINE_MODEL(OMUserInfo, KRModel, FND_NO_FIELDS)

namespace {

// The profile call answers this when the couple has no community user yet.
constexpr qint64 kNoCommunityUser = 30001;

void postRefresh(const QString& name) {
  fnd::NotificationCenter::defaultCenter().post(
      NSNotification_KRNotification::notificationWithName(name, KRRefreshOperationReload, {}));
}

}  // namespace

std::shared_ptr<OMUserInfo> OMUserInfo::shareInfo() {
  static const std::shared_ptr<OMUserInfo> info = [] {
    // The caches keep the praise file per community user: they ask who is signed in now.
    OMCacheManager::shareManager()->setCurrentUserIdProvider([] {
      const auto& user = shareInfo()->user();
      return user ? user->id() : QJsonValue(0);
    });
    return std::make_shared<OMUserInfo>();
  }();
  return info;
}

bool OMUserInfo::isValidity() const { return user_ && fnd::integerValueOf(user_->id()) > 0; }

int OMUserInfo::gender() const {
  if (user_ && !user_->gender().isUndefined() && !user_->gender().isNull()) {
    return static_cast<int>(fnd::integerValueOf(user_->gender()));
  }
  return KRUserInfo::shareInfo()->gender();
}

QString OMUserInfo::fullUsername() const { return user_ ? user_->fullUsername() : QString(); }

QString OMUserInfo::prefix() const {
  return user_ && user_->prefix().isString() ? user_->prefix().toString() : QString();
}

QString OMUserInfo::suffix() const {
  return user_ && user_->suffix().isString() ? user_->suffix().toString() : QString();
}

QString OMUserInfo::archivePath() { return QDir(Tools::getDocumentPath()).filePath(QStringLiteral("omela")); }

bool OMUserInfo::archiveToDisk() {
  std::lock_guard lock(archiveMutex_);
  const QByteArray data = fnd::KeyedArchiver::archivedDataWithRootObject(*this);
  return fnd::FileManager::writeAtomically(archivePath(), data, fnd::FileManager::Protection::OwnerOnly);
}

bool OMUserInfo::unarchiveFromDisk() {
  std::lock_guard lock(archiveMutex_);
  const auto data = fnd::FileManager::contentsAtPath(archivePath());
  if (!data) {
    return false;
  }
  const auto restored = fnd::KeyedUnarchiver::unarchiveObjectWithData<OMUserInfo>(*data);
  if (!restored || !restored->user_) {
    return false;
  }
  // Only the partner of the couple signed in now: the same couple record and the same gender.
  const auto account = KRUserInfo::shareInfo();
  const auto& lover = account->lover();
  if (!lover || fnd::integerValueOf(restored->user_->tarno_lover_id()) != fnd::integerValueOf(lover->id()) ||
      fnd::integerValueOf(restored->user_->gender()) != account->gender()) {
    return false;
  }
  user_ = restored->user_;
  stats_ = restored->stats_;
  return true;
}

void OMUserInfo::clear() {
  user_.reset();
  stats_.reset();
  OMCacheManager::shareManager()->clearMemory();
  unarchiveFromDisk();
}

bool OMUserInfo::takeUser(const std::shared_ptr<OMRestUser>& user) {
  if (!user || fnd::integerValueOf(user->id()) <= 0) {
    return false;
  }
  if (user->gender().isUndefined() || user->gender().isNull()) {
    user->setGender(KRUserInfo::shareInfo()->gender());
  }
  user_ = user;
  return true;
}

void OMUserInfo::refreshInfoFromNetWork() {
  if (!KRUserInfo::shareInfo()->isValidity()) {
    return;
  }
  auto api = OMHttpApi::apiUserWithData({}, QStringLiteral("GET"));
  api->requestWithSuccess(
      [](const QJsonValue& data) {
        auto info = shareInfo();
        const QJsonObject reply = data.toObject();
        if (!info->takeUser(std::make_shared<OMRestUser>(reply.value(QStringLiteral("user"))))) {
          return;
        }
        // A reply without statistics leaves none: the old counts would belong to an earlier state.
        info->setStats(OMRestStatInfo::fromJSON(reply.value(QStringLiteral("stats"))));
        info->archiveToDisk();
        postRefresh(kOMRefreshMainNotification);
        postRefresh(kOMRefreshProfileNotification);
      },
      [](const fnd::Error& error, const std::optional<QJsonValue>&, bool* handled) {
        if (error.code == kNoCommunityUser) {
          *handled = true;
        }
      });
}

void OMUserInfo::encodeWithCoder(fnd::KeyedArchiver& coder) const {
  coder.encodeObject(user_, QStringLiteral("user"));
  coder.encodeObject(stats_, QStringLiteral("stats"));
}

void OMUserInfo::initWithCoder(fnd::KeyedUnarchiver& coder) {
  user_ = coder.decodeObjectOfClass<OMRestUser>(QStringLiteral("user"));
  stats_ = coder.decodeObjectOfClass<OMRestStatInfo>(QStringLiteral("stats"));
}
