#pragma once

#include "Platform/UI/Controllers/CoveredInput.h"
#include "Platform/UI/Views/View.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace ui {

class ActionSheet;

// Optional hooks of an action sheet's delegate.
class ActionSheetDelegate {
 public:
  virtual ~ActionSheetDelegate() = default;
  virtual void clickedButtonAtIndex(ActionSheet& actionSheet, int buttonIndex) {}
  virtual void didDismissWithButtonIndex(ActionSheet& actionSheet, int buttonIndex) {}
};

// A sheet of choices rising from the bottom of the key window. Indexes: the destructive button first (0)
// when there is one, then the other buttons in order, the cancel button last. A press tells the delegate
// the index and takes the sheet away; sheets on screen can be listed for tests.
class ActionSheet : public View {
 public:
  ActionSheet(QString title, const QString& cancelButtonTitle, const QString& destructiveButtonTitle,
              const QStringList& otherButtonTitles);
  ~ActionSheet() override;

  [[nodiscard]] const QString& title() const { return title_; }
  [[nodiscard]] int numberOfButtons() const { return int(buttons_.size()); }
  [[nodiscard]] QString buttonTitleAtIndex(int index) const;
  [[nodiscard]] int cancelButtonIndex() const { return cancelIndex_; }
  [[nodiscard]] int destructiveButtonIndex() const { return destructiveIndex_; }
  [[nodiscard]] int firstOtherButtonIndex() const;

  [[nodiscard]] std::shared_ptr<ActionSheetDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ActionSheetDelegate> delegate) { delegate_ = std::move(delegate); }
  void setAttachment(std::shared_ptr<void> attachment) { attachment_ = std::move(attachment); }
  [[nodiscard]] const std::shared_ptr<void>& attachment() const { return attachment_; }

  // Always over the whole window of the view (the key window when the view has none).
  void showInView(const View::Ptr& view);
  [[nodiscard]] bool isVisible() const { return superview() != nullptr; }
  void dismissWithClickedButtonIndex(int buttonIndex, bool animated = false);

  [[nodiscard]] static std::vector<std::shared_ptr<ActionSheet>> visibleSheets();

  void layoutSubviews() override;

 private:
  void build();

  QString title_;
  QStringList buttons_;
  int cancelIndex_ = -1;
  int destructiveIndex_ = -1;
  std::weak_ptr<ActionSheetDelegate> delegate_;
  std::shared_ptr<void> attachment_;
  View::Ptr panel_;
  CoveredInput covered_;
};

}  // namespace ui
