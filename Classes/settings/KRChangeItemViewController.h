#pragma once

#include "Classes/shell/widgets/KRTableViewController.h"

#include "Platform/UI/Input/TextView.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class KRChangeItemViewController;
class KRTextView;

namespace ui {
class Label;
}

class KRChangeItemViewControllerDelegate {
 public:
  virtual ~KRChangeItemViewControllerDelegate() = default;
  // info: "senderIdentifer", "oldString" (absent when there was none) and "returnString".
  virtual void changeItemViewController(KRChangeItemViewController& controller, const QVariantMap& info) = 0;
};

// Edits one text under a limit counted in UTF-16 units. Up to five units past the limit may be typed (the
// counter then reads negative, in red), but "Done" finishes only a text that fits; anything that would go
// further, a paste included, is refused whole. The result goes to the delegate, then the editor pops itself.
class KRChangeItemViewController final : public KRSecondTableViewController, public ui::TextViewDelegate {
 public:
  static constexpr int kOverrun = 5;
  static constexpr double kKeyboardHeight = 282;

  KRChangeItemViewController(const QString& senderIdentifer, const QString& oldString, const QString& pageTitle,
                             const QString& placeholder, int maxLength);

  void viewDidLoad() override;
  // The keyboard opens with the screen: the field can take the focus only once it is in the window.
  void viewDidAppear(bool animated) override;

  // Runs before a finished text goes to the delegate; the editor stays, with its text, until `finish` is called.
  using FinishCheck = std::function<void(const QString& text, std::function<void()> finish)>;
  void setFinishCheck(FinishCheck check) { finishCheck_ = std::move(check); }

  [[nodiscard]] std::shared_ptr<KRChangeItemViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KRChangeItemViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  [[nodiscard]] const std::shared_ptr<KRTextView>& textView() const { return textView_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& wordsCountLabel() const { return wordsCountLabel_; }
  [[nodiscard]] const QVariantMap& info() const { return info_; }
  [[nodiscard]] const QString& oldString() const { return oldString_; }
  [[nodiscard]] const QString& pageTitle() const { return pageTitle_; }
  [[nodiscard]] const QString& placeholder() const { return placeholder_; }
  [[nodiscard]] int maxLength() const { return maxLength_; }

  void textViewDidChange(ui::TextView& textView) override;
  [[nodiscard]] bool shouldChangeTextInRange(ui::TextView& textView, const fnd::Range& range,
                                             const QString& text) override;
  void textViewDidEndEditing(ui::TextView& textView) override;

  void popViewControllerAfterReturnKeyFired();

 private:
  void layoutTextView();
  void updateCounter();
  void finish(const QString& text);

  std::shared_ptr<KRTextView> textView_;
  std::shared_ptr<ui::Label> wordsCountLabel_;
  std::weak_ptr<KRChangeItemViewControllerDelegate> delegate_;
  FinishCheck finishCheck_;
  QVariantMap info_;
  QString oldString_;
  QString pageTitle_;
  QString placeholder_;
  int maxLength_ = 0;
};
