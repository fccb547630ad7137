#pragma once

#include "Classes/Model/KRModel.h"
#include "Classes/Model/community/OMRestUser.h"

#include <functional>
#include <memory>
#include <mutex>

// The community identity of the partner signed in on this phone: the community user and its counts. Restored
// from Documents/omela only for the same couple record and the same partner (gender), refreshed from the
// profile call, rewritten after every change. Main thread, except the archive, which has its own lock.
class OMUserInfo final : public KRModel {
  FND_MODEL(OMUserInfo, FND_NO_FIELDS)

  OMUserInfo() = default;
  [[nodiscard]] static std::shared_ptr<OMUserInfo> shareInfo();

  [[nodiscard]] const std::shared_ptr<OMRestUser>& user() const { return user_; }
  void setUser(std::shared_ptr<OMRestUser> user) { user_ = std::move(user); }
  [[nodiscard]] const std::shared_ptr<OMRestStatInfo>& stats() const { return stats_; }
  void setStats(std::shared_ptr<OMRestStatInfo> stats) { stats_ = std::move(stats); }

  // A user with an id above 0.
  [[nodiscard]] bool isValidity() const;
  // The user's gender when it has one, else the couple user's (1 or 2).
  [[nodiscard]] int gender() const;
  [[nodiscard]] QString fullUsername() const;
  [[nodiscard]] QString prefix() const;
  [[nodiscard]] QString suffix() const;

  [[nodiscard]] static QString archivePath();
  bool archiveToDisk();
  // True when an archive of this couple's partner was loaded; anything else changes nothing.
  bool unarchiveFromDisk();
  void clear();

  // Takes a user the service answered: one without an id is refused (the current user stays), one without a
  // gender gets the couple user's, so the archive is accepted at the next launch. Answers whether it was taken.
  bool takeUser(const std::shared_ptr<OMRestUser>& user);

  // Fetches the profile when the couple account is valid; code 30001 is claimed silently.
  static void refreshInfoFromNetWork();
  // The nickname gate: calls `complete` at once for a valid user, otherwise after the nickname dialog has
  // created the user; a cancelled dialog drops it.
  static void checkUserInfoAndGenerateComplete(std::function<void()> complete);

  void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
  void initWithCoder(fnd::KeyedUnarchiver& coder) override;

 private:
  std::shared_ptr<OMRestUser> user_;
  std::shared_ptr<OMRestStatInfo> stats_;
  std::mutex archiveMutex_;
};
