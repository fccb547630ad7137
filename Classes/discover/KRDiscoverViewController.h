#pragma once

#include "Classes/DB/rows/KRPlugin.h"
#include "Classes/shell/widgets/KRTableViewController.h"

#include <QList>
#include <QVariantMap>

#include <memory>
#include <vector>

// A discover row: the icon at 26 points on the left, the text from x 56, the separator starting under it.
class KRActivityCell final : public ui::TableViewCell {
 public:
  explicit KRActivityCell(QString reuseIdentifier);
  void layoutSubviews() override;
};

// The discover page, root of the third main tab: the mall and the daily companion page (the latter for men
// only), the QR scanner and the themes, then one row per plug-in the service offers. The plug-in rows, their red
// dots and the tab's dot follow the store on every appearance.
class KRDiscoverViewController final : public KRFirstTableViewController {
 public:
  static constexpr double kRowHeight = 44;
  static inline const QString kCellIdentifier = QStringLiteral("SettingsCell");
  static inline const QString kImageKey = QStringLiteral("image");
  static inline const QString kTitleKey = QStringLiteral("title");
  static constexpr int kPluginSection = 2;

  KRDiscoverViewController();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  // The tab's dot: the message centre's count for the discover tab.
  void refreshBadge();

  [[nodiscard]] const QList<QList<QVariantMap>>& dataArray() const { return dataArray_; }
  [[nodiscard]] const std::vector<std::shared_ptr<KRPlugin>>& pluginArray() const { return pluginArray_; }

  [[nodiscard]] int numberOfSectionsInTableView(ui::TableView& tableView) override;
  [[nodiscard]] int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
  [[nodiscard]] std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) override;
  [[nodiscard]] std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] std::optional<double> heightForFooterInSection(ui::TableView& tableView, int section) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  void push(const ui::ViewController::Ptr& screen);
  void readPlugins();

  QList<QList<QVariantMap>> dataArray_;
  std::vector<std::shared_ptr<KRPlugin>> pluginArray_;
};
