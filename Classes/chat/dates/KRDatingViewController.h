#pragma once

#include "Classes/Model/KRRestDating.h"
#include "Classes/chat/dates/KRDatingCell.h"
#include "Classes/chat/dates/KRDatingEditingViewController.h"
#include "Classes/layout/KRLayoutInfo.h"
#include "Classes/shell/widgets/KRTableViewController.h"

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// "所有约会": the couple's date plans of one month, with the month's title and count, labels for the months
// before and after that the service names, and an empty state. The current month is cached so that it shows
// before the service answers. A row opens the date's detail, a card's memory area the memory editor, its delete
// button deletes the date; "发起约会" opens the chat to invite.
class KRDatingViewController final : public KRSecondTableViewController,
                                     public KRDatingCardHost,
                                     public KRDatingEditDelegate {
 public:
  static constexpr double kTableTop = 120;

  KRDatingViewController();
  ~KRDatingViewController() override;

  [[nodiscard]] const std::vector<std::shared_ptr<KRRestDating>>& datings() const { return datings_; }
  [[nodiscard]] const std::vector<std::shared_ptr<KRLayoutInfo>>& layoutInfos() const { return layoutInfos_; }
  [[nodiscard]] const fnd::Date& date() const { return date_; }
  [[nodiscard]] const std::optional<fnd::Date>& prev() const { return prev_; }
  [[nodiscard]] const std::optional<fnd::Date>& next() const { return next_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& dateTitle() const { return dateTitle_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& datingCountLabel() const { return datingCountLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& prevTitle() const { return prevTitle_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& nextTitle() const { return nextTitle_; }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& blankImageView();
  [[nodiscard]] const std::shared_ptr<ui::Label>& blankLabel();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void fetchFromCache();
  void fetchDataWithDate(const fnd::Date& date);
  // The previous (tag 0) or next (tag 1) month's label was tapped.
  void handleTap(int tag);
  void receiveNotification(const fnd::Notification& notification);
  void createDating();

  void editWithModelId(const QJsonValue& id) override;
  void deleteDateWithId(const QJsonValue& id) override;
  void finishEditWithModel(const std::shared_ptr<KRRestDating>& model) override;

  [[nodiscard]] int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
  [[nodiscard]] std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void viewDidLayoutSubviews() override;

 private:
  void addActions();
  void fill(const QJsonArray& array);
  void applyMonth(const fnd::Date& asked, const QJsonObject& data);
  void stopRefreshing();
  void updateCount();
  [[nodiscard]] int indexOfDating(const QJsonValue& id) const;
  [[nodiscard]] static QJsonObject cacheInfo();

  std::vector<std::shared_ptr<KRRestDating>> datings_;
  std::vector<std::shared_ptr<KRLayoutInfo>> layoutInfos_;
  fnd::Date date_;
  std::optional<fnd::Date> prev_;
  std::optional<fnd::Date> next_;
  std::shared_ptr<ui::Label> dateTitle_;
  std::shared_ptr<ui::Label> datingCountLabel_;
  std::shared_ptr<ui::Label> prevTitle_;
  std::shared_ptr<ui::Label> nextTitle_;
  std::shared_ptr<ui::ImageView> blankImageView_;
  std::shared_ptr<ui::Label> blankLabel_;
  bool jumped_ = false;
  // Each month request gets the next number; only the newest one's reply is applied.
  quint64 monthRequest_ = 0;
  fnd::NotificationCenter::ObserverId observer_ = 0;
};
