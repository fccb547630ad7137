#pragma once

#include "Classes/Model/KRRestFavorite.h"
#include "Classes/shell/widgets/KRPartnerEdit.h"
#include "Classes/shell/widgets/KRSkinViewController.h"
#include "Classes/shell/widgets/KRTextView.h"

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Range.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Input/DatePicker.h"
#include "Platform/UI/Input/PickerView.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

#include <memory>
#include <optional>

// Adds, changes or deletes the anniversary of one day (a day has at most one): its description of up to 60
// characters and its repeat kind. It sends the anniversary to the couple service, writes the reply into the store
// and tells the other screens. The held anniversary may be older than the service's (the partner changed, added
// or deleted it while this screen was open): a save reads the couple's anniversaries first, writes over the
// partner's words only once the person, shown them, still wants to, and adds a deleted one again only as an add
// the person makes anew.
class KRMemoryOperationViewController final : public KRSecondViewController,
                                              public ui::TextViewDelegate,
                                              public ui::PickerViewDataSource,
                                              public ui::PickerViewDelegate {
 public:
  static constexpr int kMaxLength = 60;
  static inline const QString kAddTitle = QStringLiteral("添加纪念日");
  static inline const QString kModifyTitle = QStringLiteral("修改纪念日");

  [[nodiscard]] const std::optional<fnd::Date>& selectedDate() const { return selectedDate_; }
  void setSelectedDate(const fnd::Date& date) { selectedDate_ = date; }

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

  // Picker rows and kinds: 0 "不重复" (10 and 20), 1 weekly 50, 2 monthly 51, 3 yearly 53.
  [[nodiscard]] static int favoriteTypeToIndex(int type);
  [[nodiscard]] static int indexToFavoriteType(int row);
  [[nodiscard]] static QString typeName(int type);
  // The description in an alert: whole up to 10 characters, else its first 10 and "...".
  [[nodiscard]] static QString shortDescription(const QString& desc);
  // Whether a change keeps the description within the limit: a deletion always does.
  [[nodiscard]] static bool acceptsChange(int currentLength, const fnd::Range& range, const QString& replacement);
  // What a save would refuse with: "加点描述吧", "未做修改哦", the limit; none when it may be sent.
  [[nodiscard]] static std::optional<QString> saveRefusal(const QString& text, int type,
                                                          const std::shared_ptr<KRRestFavorite>& held);

  [[nodiscard]] int favoriteType() const { return favoriteType_; }
  void setFavoriteType(int type);
  [[nodiscard]] const std::shared_ptr<KRRestFavorite>& favorite() const { return favorite_; }
  void setFavorite(const std::shared_ptr<KRRestFavorite>& favorite);
  void setCountLabelText(const QString& text);

  void doneButtonPressed();
  void deleteFavorite();
  void alertTextTaped();
  void selectDateClicked();
  void textViewDidTouched();
  void datePickerValueChanged();
  void operationSuccess(const std::shared_ptr<KRRestFavorite>& favorite);

  [[nodiscard]] const KRTextView::Ptr& textView() const { return textView_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& textCountLabel() const { return textCountLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& alertTextLabel() const { return alertTextLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& dateLabel() const { return dateLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& deleteButton() const { return deleteButton_; }
  [[nodiscard]] const std::shared_ptr<ui::View>& accessView2() const { return accessView2_; }
  [[nodiscard]] const std::shared_ptr<ui::DatePicker>& datePicker();
  [[nodiscard]] const std::shared_ptr<ui::PickerView>& pickerView();

  bool shouldChangeTextInRange(ui::TextView& textView, const fnd::Range& range, const QString& text) override;
  void textViewDidBeginEditing(ui::TextView& textView) override;
  int numberOfComponentsInPickerView(ui::PickerView&) override { return 1; }
  int numberOfRowsInComponent(ui::PickerView&, int) override { return 4; }
  QString titleForRow(ui::PickerView&, int row, int) override { return typeName(indexToFavoriteType(row)); }
  void didSelectRow(ui::PickerView&, int row, int) override {
    typePicked_ = true;
    setFavoriteType(indexToFavoriteType(row));
  }

 private:
  void lookUpDay(const fnd::Date& date, bool fromOpening);
  void send(const QString& text);
  void finishSave(const QString& text, bool read, const std::shared_ptr<KRRestFavorite>& current);
  [[nodiscard]] static KRSharedVersion versionOf(const KRRestFavorite& favorite);
  [[nodiscard]] static KRSharedVersion versionOf(const QString& text, int type, qint64 updated);
  // The description and kind of a save that met the partner's change: the person's where they changed them.
  void take(const KRSharedVersion& version);
  // The partner's anniversary of the day becomes the one held; the person's text and kind stay.
  void hold(const std::shared_ptr<KRRestFavorite>& favorite);
  // The partner deleted the held anniversary: the store forgets it and the screen adds, keeping the text.
  void heldWasDeleted();
  static void forget(const KRRestFavorite& favorite);
  // The date row follows the wheels' day, or the screen asks first when that day has an anniversary (false).
  bool dateSettled();
  void setDateLabelDate(const fnd::Date& date);
  void showModify(const std::shared_ptr<KRRestFavorite>& favorite);
  void showAdd();
  void showInputView(const ui::View::Ptr& input);
  void alert(const QString& message, const QString& cancel, const QStringList& others, std::function<void(int)> answer);

  std::optional<fnd::Date> selectedDate_;
  bool openedWithoutDate_ = false;
  bool typePicked_ = false;
  // A save went out and no answer came back.
  bool unanswered_ = false;
  int favoriteType_ = KRFavoriteTypeNoRepeatService;
  std::shared_ptr<KRRestFavorite> favorite_;
  KRTextView::Ptr textView_;
  std::shared_ptr<ui::Label> textCountLabel_;
  std::shared_ptr<ui::Label> alertTextLabel_;
  std::shared_ptr<ui::ImageView> alertImageView_;
  std::shared_ptr<ui::Label> dateLabel_;
  std::shared_ptr<ui::View> accessView2_;
  std::shared_ptr<ui::Button> deleteButton_;
  std::shared_ptr<ui::DatePicker> datePicker_;
  std::shared_ptr<ui::PickerView> pickerView_;
  KRPartnerEdit partnerEdit_;
};
