#pragma once

#include "Classes/layout/KRLayoutInfo.h"
#include "Libraries/input-bar/UIInputToolbar.h"
#include "Platform/UI/Lists/TableView.h"

#include <memory>
#include <vector>

class KRRestNote;

// Answers the note detail's table for one kind of note. The base shows nothing but holds what every source
// needs: the note, its detail layout, the comment layouts (only the screen appends to them) and the reply bar.
class KRNoteDetailDataSourceAndDelegate : public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  [[nodiscard]] std::shared_ptr<KRRestNote> note() const { return note_.lock(); }
  virtual void setNote(const std::shared_ptr<KRRestNote>& note) { note_ = note; }
  [[nodiscard]] std::shared_ptr<KRLayoutInfo> layoutInfo() const { return layoutInfo_.lock(); }
  void setLayoutInfo(const std::shared_ptr<KRLayoutInfo>& info) { layoutInfo_ = info; }
  [[nodiscard]] std::shared_ptr<UIInputToolbar> inputToolbar() const { return inputToolbar_.lock(); }
  void setInputToolbar(const std::shared_ptr<UIInputToolbar>& bar) { inputToolbar_ = bar; }
  [[nodiscard]] std::vector<std::shared_ptr<KRLayoutInfo>>& comments() { return comments_; }
  void setComments(std::vector<std::shared_ptr<KRLayoutInfo>> comments) { comments_ = std::move(comments); }

  [[nodiscard]] virtual int indexSectionOfComment() const { return 0; }

  int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 protected:
  // A tap on any row closes the keyboard and leaves no row selected.
  void deselectAndEndInput(ui::TableView& tableView, const ui::IndexPath& indexPath);
  ui::TableViewCell::Ptr commentCell(ui::TableView& tableView, int row);
  [[nodiscard]] double commentHeight(int row) const;

 private:
  std::weak_ptr<KRRestNote> note_;
  std::weak_ptr<KRLayoutInfo> layoutInfo_;
  std::weak_ptr<UIInputToolbar> inputToolbar_;
  std::vector<std::shared_ptr<KRLayoutInfo>> comments_;
};
