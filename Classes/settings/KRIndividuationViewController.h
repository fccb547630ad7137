#pragma once

#include "Classes/shell/widgets/KRTableViewController.h"
#include "Libraries/KRPasscode/KRPasscodeViewController.h"

#include "Platform/UI/Input/TextField.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace ui {
class Switch;
}

// "个性化": the passcode lock, the daily quote cards and the sound effects as switches, each written on the
// device at once and mirrored into my cloud settings, and two clearing actions (the local cache, the chat
// records with the partner). The lock goes through the passcode screen: choosing a code twice turns it on,
// entering the stored code turns it off; leaving that screen puts the switch back.
class KRIndividuationViewController final : public KRSecondTableViewController,
                                            public KRPasscodeViewControllerDelegate {
 public:
  enum Tag { kLockTag = 100, kQuoteTag = 200, kSoundTag = 201 };
  static constexpr double kLockPause = 1.0;
  static constexpr double kPasscodeDelay = 0.25;
  static inline const QString kCellIdentifier = QStringLiteral("SettingsCell");
  static inline const QString kLockNote =
      QStringLiteral("设置密码保护后,每次进入云笺集都要输入密码咯,请牢记自己的密码,更好地保护您的隐私");

  KRIndividuationViewController();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void switchValueChanged(ui::Switch& sender);
  void loadPasscodeViewController(int action);
  void clearCache();
  void clearTempDirectory();
  void clearResources();
  void clearAllChatRecords();

  void KRPasscodeViewControllerDidEnterPasscode(KRPasscodeViewController& screen) override;
  void KRPasscodeViewControllerDidCancel(KRPasscodeViewController& screen) override;
  // Set: the code was entered twice alike.
  void KRPasscodeViewControllerDidSetPasscode(KRPasscodeViewController& screen) override;

  [[nodiscard]] int numberOfSectionsInTableView(ui::TableView& tableView) override;
  [[nodiscard]] int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
  [[nodiscard]] std::optional<double> heightForFooterInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] ui::View::Ptr viewForFooterInSection(ui::TableView& tableView, int section) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

  [[nodiscard]] const QList<QList<QVariantMap>>& dataArray() const { return dataArray_; }

 private:
  void finishPasscode();

  QList<QList<QVariantMap>> dataArray_;
  std::weak_ptr<KRPasscodeViewController> passcodeScreen_;
};
