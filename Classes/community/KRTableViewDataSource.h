#pragma once

#include "Libraries/KRInfiniteScrolling/KRPageGenerations.h"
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
  // A refresh ends the next pages asked before its answer (KRPageGenerations).
  KRPageGenerations paging_;
};
