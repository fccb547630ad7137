#pragma once

#include "Classes/Model/KRModel.h"
#include "Classes/layout/KRLayoutInfo.h"
#include "Classes/layout/KRModelCellDelegate.h"
#include "Classes/layout/KRModelContentView.h"
#include "Platform/UI/Gestures/LongPressGestureRecognizer.h"
#include "Platform/UI/Lists/TableViewCell.h"

#include <memory>

// The table cell of a laid-out card: owns the content view that draws the row's layout, tells its delegate
// about taps, and copies the record's text on a long press the screen does not claim.
class KRModelCell : public ui::TableViewCell, public KRModelCellDelegate {
 public:
  explicit KRModelCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default, QString reuseIdentifier = {});

  // Made on first read with this cell as its parent; subclasses make their own kind in makeContentView.
  [[nodiscard]] const std::shared_ptr<KRModelContentView>& modelContentView();

  [[nodiscard]] std::shared_ptr<KRLayoutInfo> info() const { return info_.lock(); }
  virtual void setInfo(const std::shared_ptr<KRLayoutInfo>& info);
  [[nodiscard]] std::shared_ptr<KRModel> model() const { return model_.lock(); }
  void setModel(const std::shared_ptr<KRModel>& model) { model_ = model; }
  [[nodiscard]] int section() const { return section_; }
  void setSection(int section) { section_ = section; }
  [[nodiscard]] int row() const { return row_; }
  void setRow(int row) { row_ = row; }
  [[nodiscard]] std::shared_ptr<KRModelCellDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KRModelCellDelegate>& delegate) { delegate_ = delegate; }

  // The long press needs 1.0 s; the cell's recogniser calls longPressBegan when one begins on the cell.
  [[nodiscard]] static double longPressMinimumDuration() { return 1.0; }
  void longPressBegan();
  [[nodiscard]] const std::shared_ptr<ui::LongPressGestureRecognizer>& lpgr() const { return lpgr_; }
  [[nodiscard]] bool hasLongGesture() const { return !longGestureRemoved_; }
  void removeLongGesture();
  // Answers whether something was copied.
  bool copyTextToPasteBoard();

 protected:
  virtual std::shared_ptr<KRModelContentView> makeContentView();
  // The recogniser joins the cell once the cell can be shared, which is before it can be touched.
  void didMoveToSuperview() override;
  void didMoveToWindow() override;

 private:
  std::shared_ptr<KRModelContentView> modelContentView_;
  std::weak_ptr<KRLayoutInfo> info_;
  std::weak_ptr<KRModel> model_;
  int section_ = 0;
  int row_ = 0;
  std::weak_ptr<KRModelCellDelegate> delegate_;
  std::shared_ptr<ui::LongPressGestureRecognizer> lpgr_;
  bool longGestureRemoved_ = false;

  void attachLongGesture();
};
