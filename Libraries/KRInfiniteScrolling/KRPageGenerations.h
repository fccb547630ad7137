#pragma once

// Which answers of a list's loads may still change it. A refresh ends every next page asked before its answer is
// in: such a page followed the old list's cursor (a pull on a list shorter than its view starts a load-more too),
// so its answer changes neither the rows nor the paging, and the paging switches off only on an empty answer to
// the list as it stands. Main thread only.
class KRPageGenerations {
 public:
  // The refresh's own generation; a later refresh supersedes it.
  int beginRefresh() {
    refreshing_ = true;
    return ++generation_;
  }
  // Ends the pages asked until now; true while `refresh` is the newest refresh, whose answer the list may take.
  bool endRefresh(int refresh) {
    if (refresh != generation_) return false;
    refreshing_ = false;
    ++generation_;
    return true;
  }
  // The rows below the pages on their way were replaced: their answers are dropped.
  void endPages() { ++generation_; }
  // What a next page asked now carries; one asked while a refresh is out is ended already.
  [[nodiscard]] int pageGeneration() const { return refreshing_ ? kEnded : generation_; }
  [[nodiscard]] bool isCurrentPage(int generation) const { return generation == generation_; }

 private:
  static constexpr int kEnded = -1;
  int generation_ = 0;
  bool refreshing_ = false;
};
