#pragma once

#include "Classes/shell/widgets/KRTableViewController.h"

#include "Platform/Foundation/Notification.h"

#include <QList>
#include <QString>
#include <QVariantMap>

// The settings page, root of the fourth main tab: eight fixed rows in three sections (account with its
// activation state, our information, personalisation, drafts with their count, help, feedback with its dot,
// store rating, about). Nothing is cached: every redraw reads the account state, the draft table and the
// message centre's feedback flag again. While no e-mail is bound, its bar offers to bind one.
class KRSettingViewController final : public KRFirstTableViewController {
 public:
  static constexpr double kRowHeight = 44;
  static constexpr double kFirstHeaderHeight = 20;
  static constexpr double kHeaderHeight = 10;
  static constexpr double kFooterHeight = 10;
  static inline const QString kCellIdentifier = QStringLiteral("SettingsCell");
  // Row dictionary keys: the skin image key and the row text.
  static inline const QString kImageKey = QStringLiteral("image");
  static inline const QString kTitleKey = QStringLiteral("title");

  KRSettingViewController();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // Any settings refresh notice reloads the table; its content is not read.
  void receiveNotification(const fnd::Notification& notification);
  // The bar's "邀请另一半": binding an e-mail comes first.
  void invateLover();

  [[nodiscard]] int numberOfSectionsInTableView(ui::TableView& tableView) override;
  [[nodiscard]] int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
  [[nodiscard]] std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) override;
  [[nodiscard]] std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] std::optional<double> heightForFooterInSection(ui::TableView& tableView, int section) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

  [[nodiscard]] const QList<QList<QVariantMap>>& dataArray() const { return dataArray_; }

  // The help page: "/qa.html" on the configured web host ("settings", "web_host") with the platform, the short
  // version and my gender code; empty while no host is configured.
  [[nodiscard]] static QString helpURL();
  // The application's page in the store application ("settings", "store_review_url").
  [[nodiscard]] static QString storeReviewURL();
  // Told when the system cannot open the store link.
  static void showStoreUnavailable();
  // My record's `status` read as an integer is 0; a missing or unreadable one reads 0.
  [[nodiscard]] static bool accountActivated();

 private:
  [[nodiscard]] ui::View::Ptr accountAccessory() const;
  [[nodiscard]] static ui::View::Ptr draftsBadge();
  [[nodiscard]] static ui::View::Ptr feedbackDot();
  void updateInviteButton();
  void push(const ui::ViewController::Ptr& screen);

  QList<QList<QVariantMap>> dataArray_;
};
