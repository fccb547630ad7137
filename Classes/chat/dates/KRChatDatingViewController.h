#pragma once

#include "Classes/chat/dates/KRChatDatingCells.h"
#include "Classes/chat/rows/MessageModel.h"
#include "Classes/shell/widgets/KRPickerView.h"
#include "Classes/shell/widgets/KRTableViewController.h"

#include "Platform/Foundation/NotificationCenter.h"

#include <memory>

class KRChatDatingViewController;

class KRChatDatingViewControllerDelegate {
 public:
  virtual ~KRChatDatingViewControllerDelegate() = default;
  // The user sent a valid invitation; the form pops itself afterwards unless the answer is false (the delegate
  // asks the user something first and keeps the form, with what was typed, open meanwhile).
  virtual bool chatDatingViewController(KRChatDatingViewController& form, const std::shared_ptr<DatingModel>& model) = 0;
};

// "发起约会": the form that invites the partner to a date, with up to three themes, a time, a place and a
// remark. Opened empty for a new invitation, or with `originModel` to change an existing one.
class KRChatDatingViewController final : public KRSecondTableViewController, public KRPickerViewTarget {
 public:
  static constexpr double kThemeRowHeight = 317.5;
  static constexpr double kTimeRowHeight = 185.5;
  static constexpr double kPickerHeight = 236;
  static inline const QString kDefaultRemark = QStringLiteral("亲爱的，约吧!");

  KRChatDatingViewController();
  ~KRChatDatingViewController() override;

  [[nodiscard]] const std::shared_ptr<MessageModel>& originModel() const { return originModel_; }
  void setOriginModel(std::shared_ptr<MessageModel> model) { originModel_ = std::move(model); }
  [[nodiscard]] std::shared_ptr<KRChatDatingViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KRChatDatingViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  [[nodiscard]] const std::shared_ptr<KRChatDatingThemeCell>& themeCell();
  [[nodiscard]] const std::shared_ptr<KRChatDatingTimePlaceCell>& timePlaceCell();
  [[nodiscard]] const KRPickerView::Ptr& pickerView() const { return pickerView_; }
  [[nodiscard]] ui::DateTimeWheelPicker::Ptr datePicker() const;
  // Whether the picker sheet is on the form's view.
  [[nodiscard]] bool isPickerShown();

  void viewDidLoad() override;
  void commit();
  void removeAllObserver();
  void donePicker(ui::Button& sender) override;
  void cancelPicker(ui::Button& sender) override;

  [[nodiscard]] int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
  [[nodiscard]] std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) override;
  void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;

 private:
  void setupPickerView();
  void flagChanged(KRChatDatingTimePlaceCell::Flag flag, bool value);
  void showPicker();
  void hidePicker();
  void scrollTo(double y);
  void pickerDateChanged(const std::optional<fnd::Date>& date);
  [[nodiscard]] std::shared_ptr<DatingModel> originDating() const;

  std::shared_ptr<MessageModel> originModel_;
  std::weak_ptr<KRChatDatingViewControllerDelegate> delegate_;
  std::shared_ptr<KRChatDatingThemeCell> themeCell_;
  std::shared_ptr<KRChatDatingTimePlaceCell> timePlaceCell_;
  KRPickerView::Ptr pickerView_;
  fnd::NotificationCenter::ObserverId removeAllObserverId_ = 0;
};
