#pragma once

#include <atomic>
#include <memory>

// The sort modes shared by the grove lists and the tree screen, one per process.
class OMContentSortManager final {
 public:
  // Bits of treeSortType.
  static constexpr int kTreeSortOwnerOnly = 1;
  static constexpr int kTreeSortNewestFirst = 2;

  [[nodiscard]] static std::shared_ptr<OMContentSortManager> shareInstance();

  // 1 by last reply, 2 by planting time, 3 by recommendation time; 1 for the whole run.
  [[nodiscard]] int groveSortType() const { return groveSortType_.load(); }
  void setGroveSortType(int value) { groveSortType_.store(value); }
  [[nodiscard]] int treeSortType() const { return treeSortType_.load(); }
  void setTreeSortType(int value) { treeSortType_.store(value); }

 private:
  std::atomic<int> groveSortType_{1};
  std::atomic<int> treeSortType_{0};
};
