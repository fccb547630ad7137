#pragma once

#include "Classes/shell/widgets/KRTextView.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Input/TextField.h"
#include "Platform/UI/Input/TextView.h"
#include "Platform/UI/Lists/TableViewCell.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Posted by the theme cell after every theme tap, so that the form closes its picker and keyboard.
inline const QString kKRDatingRemoveAllObserverNotification = QStringLiteral("removeAllObserver");

// One theme of the date form: the theme's picture over its title, with a check mark at the top right while it
// is chosen.
class KRDatingThemeButton final : public ui::Button {
 public:
  static constexpr double kTitleBand = 11.5;

  KRDatingThemeButton();
  [[nodiscard]] static std::shared_ptr<KRDatingThemeButton> create();

  [[nodiscard]] bool shouldShowCheckImageView() const { return shouldShowCheckImageView_; }
  void setShouldShowCheckImageView(bool on);
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& checkImageView() const { return checkImageView_; }

  void setButtonFrame(const ui::Rect& frame, const QString& imageName, const QString& title, const ui::Color& color);
  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::ImageView> checkImageView_;
  bool shouldShowCheckImageView_ = false;
};

// The form's first row: twelve themes, four to a row, of which up to three are chosen.
class KRChatDatingThemeCell final : public ui::TableViewCell {
 public:
  static constexpr int kMaxThemes = 3;
  static constexpr int kTagBase = 1000;

  explicit KRChatDatingThemeCell(const QString& reuseIdentifier);
  [[nodiscard]] static std::shared_ptr<KRChatDatingThemeCell> create(const QString& reuseIdentifier);

  // The chosen codes joined by ",".
  [[nodiscard]] const QString& theme() const { return theme_; }
  void setTheme(const QString& theme);
  [[nodiscard]] QStringList& selectedThemes() { return selectedThemes_; }
  [[nodiscard]] const std::vector<std::shared_ptr<KRDatingThemeButton>>& buttons() const { return buttons_; }
  // The code of each button position, and its title.
  [[nodiscard]] static int codeAt(int position);
  [[nodiscard]] static const QStringList& titles();

  void buttonClicked(KRDatingThemeButton& button);
  void layoutSubviews() override;

 private:
  void build();
  void rebuildSelection();

  QString theme_;
  QStringList selectedThemes_;
  std::shared_ptr<ui::View> background_;
  std::shared_ptr<ui::ImageView> headImageView_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::View> buttonsView_;
  std::vector<std::shared_ptr<KRDatingThemeButton>> buttons_;
};

// The form's second row: the time button, the place field (15 characters) and the remark (30 characters).
// Its three flags are observed by the form: each setter tells the observer when the value changes, unless the
// change is made quietly by the observer itself.
class KRChatDatingTimePlaceCell final : public ui::TableViewCell,
                                        public ui::TextFieldDelegate,
                                        public ui::TextViewDelegate {
 public:
  static constexpr int kAddressLimit = 15;
  static constexpr int kRemarkLimit = 30;
  static inline const QString kRemarkPlaceholder = QStringLiteral("亲爱的，约吧！\n(30字以内)");

  enum class Flag { TimeValueChanged, AddressEditing, RemarkEditing };
  using FlagObserver = std::function<void(Flag flag, bool value)>;

  explicit KRChatDatingTimePlaceCell(const QString& reuseIdentifier);
  ~KRChatDatingTimePlaceCell() override;
  [[nodiscard]] static std::shared_ptr<KRChatDatingTimePlaceCell> create(const QString& reuseIdentifier);

  // Seconds since 1970; none until chosen or given.
  [[nodiscard]] const std::optional<double>& dating_time() const { return datingTime_; }
  void setDating_time(const std::optional<double>& seconds);
  // The time the button shows: the chosen one, or now + 3600 s to the minute as of the last layout.
  [[nodiscard]] double shownTime() const { return shownTime_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& timeValue() const { return timeValue_; }
  [[nodiscard]] const QString& address() const { return address_; }
  void setAddress(const QString& address) { address_ = address; }
  [[nodiscard]] const std::shared_ptr<ui::TextField>& addressTextField() const { return addressTextField_; }
  [[nodiscard]] const QString& remark() const { return remark_; }
  void setRemark(const QString& remark) { remark_ = remark; }
  [[nodiscard]] const KRTextView::Ptr& remarkTextView() const { return remarkTextView_; }

  [[nodiscard]] bool timeValueChanged() const { return timeValueChanged_; }
  [[nodiscard]] bool isAddressEditing() const { return isAddressEditing_; }
  [[nodiscard]] bool isRemarkEditing() const { return isRemarkEditing_; }
  void setTimeValueChanged(bool on, bool quietly = false);
  void setIsAddressEditing(bool on, bool quietly = false);
  void setIsRemarkEditing(bool on, bool quietly = false);
  void setFlagObserver(FlagObserver observer) { flagObserver_ = std::move(observer); }

  void handleDatePickerView(ui::Button& button);
  // The time button shows the date text of these seconds.
  void showTime(double seconds);
  // Whether the typing language composes (Chinese) and the input holds uncommitted text.
  [[nodiscard]] static bool isComposing(const std::optional<fnd::Range>& marked);

  // Place field.
  void textFieldDidBeginEditing(ui::TextField& textField) override;
  void textFieldDidEndEditing(ui::TextField& textField) override;
  [[nodiscard]] bool textFieldShouldReturn(ui::TextField& textField) override;
  [[nodiscard]] bool shouldChangeCharactersInRange(ui::TextField& textField, const fnd::Range& range,
                                                   const QString& string) override;
  // Remark view.
  void textViewDidBeginEditing(ui::TextView& textView) override;
  void textViewDidEndEditing(ui::TextView& textView) override;
  [[nodiscard]] bool shouldChangeTextInRange(ui::TextView& textView, const fnd::Range& range,
                                             const QString& text) override;
  void textViewDidChange(ui::TextView& textView) override;

  void layoutSubviews() override;

 private:
  void build();
  void addressTextChanged();
  void remarkTextChanged();
  void tell(Flag flag, bool value, bool quietly);

  std::optional<double> datingTime_;
  double shownTime_ = 0;
  QString address_;
  QString remark_;
  bool timeValueChanged_ = false;
  bool isAddressEditing_ = false;
  bool isRemarkEditing_ = false;
  FlagObserver flagObserver_;
  std::shared_ptr<ui::View> background_;
  std::shared_ptr<ui::Label> timeLabel_;
  std::shared_ptr<ui::Label> placeLabel_;
  std::shared_ptr<ui::Label> remarkLabel_;
  std::shared_ptr<ui::View> line1_;
  std::shared_ptr<ui::View> line2_;
  std::shared_ptr<ui::Button> timeValue_;
  std::shared_ptr<ui::TextField> addressTextField_;
  KRTextView::Ptr remarkTextView_;
  std::vector<fnd::NotificationCenter::ObserverId> observers_;
};
