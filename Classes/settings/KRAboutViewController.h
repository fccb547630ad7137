#pragma once

#include "Classes/shell/widgets/KRSkinViewController.h"

#include "Platform/UI/Lists/TableView.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace ui {
class Label;
}

// "关于云笺集": the version and build, one row to the join-us page, and the user agreement in the bar.
class KRAboutViewController final : public KRSecondViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate {
 public:
  static inline const QString kCellIdentifier = QStringLiteral("AboutCell");
  static constexpr double kRowHeight = 44;
  static constexpr double kTableGap = 42;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void rightBarButtonItemClicked();

  [[nodiscard]] int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

  [[nodiscard]] const std::shared_ptr<ui::Label>& versionLabel() const { return versionLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
  [[nodiscard]] const QList<QVariantMap>& dataArray() const { return dataArray_; }

  // "云笺集 V<short version>(<build>)".
  [[nodiscard]] static QString versionText();
  // On the configured web host ("settings", "web_host"); empty without one.
  [[nodiscard]] static QString joinUsURL();
  // "settings", "agreement_url".
  [[nodiscard]] static QString agreementURL();

 private:
  QList<QVariantMap> dataArray_;
  std::shared_ptr<ui::Label> versionLabel_;
  std::shared_ptr<ui::TableView> tableView_;
};
