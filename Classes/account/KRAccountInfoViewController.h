#pragma once

#include "Classes/DB/KRDataSyncDelegate.h"
#include "Classes/shell/widgets/KRTableViewController.h"
#include "Platform/UI/Controllers/MessageComposeViewController.h"

#include <QJsonObject>
#include <QList>
#include <QVariantMap>

#include <map>

// The account page: the bound e-mail with its activation state, password change and reset, a full re-sync,
// the couple's QQ, WeChat and Weibo bindings, and logout; its bar button invites the partner. While a re-sync
// runs it hears the synchronisation, and while a text message is being written, the composer.
class KRAccountInfoViewController final : public KRSecondTableViewController,
                                          public KRDataSyncDelegate,
                                          public ui::MessageComposeViewControllerDelegate {
 public:
  KRAccountInfoViewController();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  [[nodiscard]] int numberOfSectionsInTableView(ui::TableView& tableView) override;
  [[nodiscard]] int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
  [[nodiscard]] std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) override;
  [[nodiscard]] std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] std::optional<double> heightForFooterInSection(ui::TableView& tableView, int section) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

  void refreshThirdAccounts();
  void refreshView();
  void invateLover();
  void sendSMS(const QString& message);
  void sendQQMessage(const QString& message);
  void sendWeixinMessage(const QString& message);
  void bindQQ();
  void bindWechat();
  void bindWeibo();
  void unbindQQ();
  void unbindWechat();
  void unbindWeibo();
  // By the social client's platform name ("qq", "wxsession", "sina").
  void bind(const QString& name);
  void unbind(const QString& name);
  void unbindPlatform(const QString& name);
  void reSync();
  void logout();
  void tipForIncompleteInfo();

  void dataSyncStateDidBegin() override;
  void dataSyncDidBegin() override;
  void dataSyncWithPercent(float percent) override;
  void dataSyncDidEndWithError(const std::optional<fnd::Error>& error) override;
  // A re-sync this page asked for replaces one that is running.
  std::optional<bool> dataSyncShouldBegin() override;
  void didFinishWithResult(ui::MessageComposeViewController& controller, ui::MessageComposeResult result) override;

  [[nodiscard]] const QList<QList<QVariantMap>>& dataArray() const { return dataArray_; }
  [[nodiscard]] const std::map<int, QJsonObject>& thirdAccounts() const { return thirdAccounts_; }
  // Whether the platform's own application is on the phone (the row shows only then).
  [[nodiscard]] static bool isInstalled(const QString& name);

 private:
  void askReSync();
  void pushPage(const ui::ViewController::Ptr& page);
  [[nodiscard]] ui::View::Ptr emailAccessory() const;
  [[nodiscard]] std::shared_ptr<KRAccountInfoViewController> self();
  void signOutToStart(std::function<void(bool ok)> then);

  QList<QList<QVariantMap>> dataArray_;
  std::map<int, QJsonObject> thirdAccounts_;
  bool reSyncing_ = false;
};
