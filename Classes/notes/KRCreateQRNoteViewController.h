#pragma once

#include "Classes/notes/KRCreateNoteViewController.h"

// The composer of a QR note: the note composer without drafts, titled by the note's level, whose right button
// "预览" runs the composer's checks and hands the note on for a preview; back pops it.
class KRCreateQRNoteViewController final : public KRCreateNoteViewController {
 public:
  static constexpr int kLevelOpen = 0;
  static constexpr int kLevelPrivate = 200;

  KRCreateQRNoteViewController() = default;

  [[nodiscard]] int level() const { return level_; }
  void setLevel(int level) { level_ = level; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void back() override;

 private:
  int level_ = kLevelOpen;
};
