#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/UI/Lists/TableView.h"

#include <functional>

// A table's data source that also loads its own list: from its file cache, a first page that replaces the list,
// and the page after the last row, appended. success(true) means the list changed and the table should reload;
// success(false) that nothing came (for a next page: the end of the list).
class KRTableViewDataSource : public ui::TableViewDataSource {
 public:
  using Success = std::function<void(bool changed)>;
  using Failure = std::function<void(const fnd::Error& error)>;

  virtual bool fetchFromCache() = 0;
  virtual void fetchNewDataSuccess(Success success, Failure failure) = 0;
  virtual void fetchMoreDataSuccess(Success success, Failure failure) = 0;

 protected:
  // A refresh ends every next page asked before its reply is in: such a page followed the old list's cursor (a
  // pull on a short list asks for one too), so its reply changes neither the rows nor the paging. The paging
  // switches off only on an empty reply to the list as it stands.
  int beginRefresh() {
    refreshing_ = true;
    return ++generation_;
  }
  // True while `generation` is the newest refresh; its end (a reply or a failure) ends the pages asked meanwhile.
  bool endRefresh(int generation) {
    if (generation != generation_) return false;
    refreshing_ = false;
    ++generation_;
    return true;
  }
  // The generation a next page asked now belongs to; one asked while a refresh is out is already ended.
  [[nodiscard]] int pageGeneration() const { return refreshing_ ? kEnded : generation_; }
  [[nodiscard]] bool isCurrentPage(int generation) const { return generation == generation_; }

 private:
  static constexpr int kEnded = -1;
  int generation_ = 0;
  bool refreshing_ = false;
};
