#pragma once

#include "Classes/Model/KRModel.h"
#include "Classes/Model/KRRestLover.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRRestWeather.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

enum class KRSessionStatus : int { Undecided = 0, SignedIn = 1, SignedOut = 2 };

// The account state of this phone: who I am, my partner, the couple record, the service tokens, cloud
// settings, passcode, cities and positions, push ids and the error handler's bookkeeping. Kept as an
// archive in Documents/korrin, copied into the widget's app-group suite at every archive.
// Text properties distinguish nothing (a null QString) from the empty text.
class KRUserInfo final : public KRModel {
  FND_MODEL(KRUserInfo, FND_NO_FIELDS)

 public:
  static constexpr const char* kArchiveFileName = "korrin";
  static constexpr const char* kAppGroupSuiteName = "group.norvale.korrin.together.widget";
  static constexpr const char* kAppGroupKey = "korrin.together.widget";

  [[nodiscard]] static std::shared_ptr<KRUserInfo> shareInfo();
  KRUserInfo() = default;

  // Archive and restore; both answer whether they succeeded. Archiving fails when either the archive or the
  // widget's copy could not be written (a full disk, say); what was on disk before stays as it was.
  bool archiveToDisk();
  bool unarchiveFromDisk();
  // The widget's copy, kept owner-only; nothing removes it. False when it could not be written.
  bool saveUserInfoByNSUserDefaultsWithData(const std::optional<QByteArray>& data);
  // Forgets the account, in memory and on disk; false when the emptied state could not be written.
  bool clear();
  [[nodiscard]] static QString getDocumentPath();
  [[nodiscard]] static QString archivePath();
  // The app-group copy the widget reads (nothing when absent).
  [[nodiscard]] static std::optional<QByteArray> appGroupData();
  [[nodiscard]] static QString appGroupSuitePath();

  // Keyed coding of the 22 archived fields and the pending sign-outs; the decoder never restores a password.
  void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
  void initWithCoder(fnd::KeyedUnarchiver& coder) override;

  // Derived values.
  [[nodiscard]] bool isValidity() const;
  [[nodiscard]] bool shouldBeLocked() const;
  [[nodiscard]] int gender() const;
  [[nodiscard]] QString email() const;
  // Days together, the start day being day 1; a couple that has not set its day is on day 1.
  [[nodiscard]] int loveDay() const;
  [[nodiscard]] std::optional<QString> group_photo_path() const;
  [[nodiscard]] QString meNickname() const;
  [[nodiscard]] QString otherNickname() const;
  // The bundle image's name; the image itself comes from the image helpers.
  [[nodiscard]] QString defaultHeadImage() const;
  // Every property, with the tokens, passcode, password and chat password shown as "***".
  [[nodiscard]] std::optional<QString> description() const override;

  // Archived properties.
  [[nodiscard]] const std::shared_ptr<KRRestUser>& me() const { return me_; }
  void setMe(std::shared_ptr<KRRestUser> v) { me_ = std::move(v); }
  [[nodiscard]] const std::shared_ptr<KRRestUser>& other() const { return other_; }
  void setOther(std::shared_ptr<KRRestUser> v) { other_ = std::move(v); }
  [[nodiscard]] const std::shared_ptr<KRRestLover>& lover() const { return lover_; }
  void setLover(std::shared_ptr<KRRestLover> v) { lover_ = std::move(v); }
  [[nodiscard]] const QString& access_token() const { return access_token_; }
  void setAccess_token(const QString& v) { access_token_ = v; }
  [[nodiscard]] const QString& refresh_token() const { return refresh_token_; }
  void setRefresh_token(const QString& v) { refresh_token_ = v; }
  [[nodiscard]] const QString& passcode() const { return passcode_; }
  void setPasscode(const QString& v) { passcode_ = v; }
  [[nodiscard]] const QString& password() const { return password_; }
  void setPassword(const QString& v) { password_ = v; }
  [[nodiscard]] const QString& lover_settings() const { return lover_settings_; }
  void setLover_settings(const QString& v) { lover_settings_ = v; }
  [[nodiscard]] const QString& user_settings() const { return user_settings_; }
  void setUser_settings(const QString& v) { user_settings_ = v; }
  [[nodiscard]] const QString& group_photo() const { return group_photo_; }
  void setGroup_photo(const QString& v) { group_photo_ = v; }
  [[nodiscard]] const QString& declaration() const { return declaration_; }
  void setDeclaration(const QString& v) { declaration_ = v; }
  [[nodiscard]] const QString& im_pwd() const { return im_pwd_; }
  void setIm_pwd(const QString& v) { im_pwd_ = v; }
  [[nodiscard]] const QString& lover_city() const { return lover_city_; }
  void setLover_city(const QString& v) { lover_city_ = v; }
  [[nodiscard]] const QString& lover_location() const { return lover_location_; }
  void setLover_location(const QString& v) { lover_location_ = v; }
  [[nodiscard]] const QString& my_city() const { return my_city_; }
  void setMy_city(const QString& v) { my_city_ = v; }
  [[nodiscard]] const QString& my_location() const { return my_location_; }
  void setMy_location(const QString& v) { my_location_ = v; }
  [[nodiscard]] const std::shared_ptr<KRRestWeather>& meWeather() const { return meWeather_; }
  void setMeWeather(std::shared_ptr<KRRestWeather> v) { meWeather_ = std::move(v); }
  [[nodiscard]] const std::shared_ptr<KRRestWeather>& otherWeather() const { return otherWeather_; }
  void setOtherWeather(std::shared_ptr<KRRestWeather> v) { otherWeather_ = std::move(v); }
  [[nodiscard]] const QString& weatherLastUpdateTime() const { return weatherLastUpdateTime_; }
  void setWeatherLastUpdateTime(const QString& v) { weatherLastUpdateTime_ = v; }
  [[nodiscard]] const QString& device_token() const { return device_token_; }
  void setDevice_token(const QString& v) { device_token_ = v; }
  [[nodiscard]] const QString& CID() const { return CID_; }
  void setCID(const QString& v) { CID_ = v; }
  [[nodiscard]] const QJsonValue& push_user_id() const { return push_user_id_; }
  void setPush_user_id(const QJsonValue& v) { push_user_id_ = v; }
  // Sign-outs begun and not yet heard by the service, each with what it needs to finish (KRPendingSignOut).
  // They belong to the phone, not to the account: clear() keeps them.
  [[nodiscard]] const QJsonArray& pendingSignOuts() const { return pendingSignOuts_; }
  void setPendingSignOuts(const QJsonArray& v) { pendingSignOuts_ = v; }

  // Not archived.
  [[nodiscard]] bool showForceUpdate() const { return showForceUpdate_; }
  void setShowForceUpdate(bool v) { showForceUpdate_ = v; }
  [[nodiscard]] KRSessionStatus sessionStatus() const { return sessionStatus_; }
  void setSessionStatus(KRSessionStatus v) {
    if (sessionStatus_ != v) {
      sessionStatus_ = v;
    }
  }
  [[nodiscard]] double lastRefreshTokenTime() const { return lastRefreshTokenTime_; }
  void setLastRefreshTokenTime(double v) { lastRefreshTokenTime_ = v; }

  // Kept in the standard user defaults.
  [[nodiscard]] bool quoteEnable() const;
  void setQuoteEnable(bool v);
  [[nodiscard]] bool soundEffectEnable() const;
  void setSoundEffectEnable(bool v);
  [[nodiscard]] long long sunshineBoyEnable() const;
  void setSunshineBoyEnable(long long v);
  [[nodiscard]] QString backgroundURL() const;
  void setBackgroundURL(const QString& v);

 private:
  void copyArchivedFieldsFrom(const KRUserInfo& other);

  std::shared_ptr<KRRestUser> me_;
  std::shared_ptr<KRRestUser> other_;
  std::shared_ptr<KRRestLover> lover_;
  QString access_token_;
  QString refresh_token_;
  QString passcode_;
  QString password_;
  QString lover_settings_;
  QString user_settings_;
  QString group_photo_;
  QString declaration_;
  QString im_pwd_;
  QString lover_city_;
  QString lover_location_;
  QString my_city_;
  QString my_location_;
  std::shared_ptr<KRRestWeather> meWeather_;
  std::shared_ptr<KRRestWeather> otherWeather_;
  QString weatherLastUpdateTime_;
  QString device_token_;
  QString CID_;
  QJsonValue push_user_id_{QJsonValue::Undefined};
  QJsonArray pendingSignOuts_;

  bool showForceUpdate_ = false;
  KRSessionStatus sessionStatus_ = KRSessionStatus::Undecided;
  double lastRefreshTokenTime_ = 0;

  std::recursive_mutex archiveMutex_;
};
