#include "Platform/Foundation/Heap.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QList>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

// The kernel's flags of the mapping that holds the address ("hg": advised for huge pages).
QByteArray flagsOfMappingAt(std::uintptr_t address) {
  QFile smaps(QStringLiteral("/proc/self/smaps"));
  if (!smaps.open(QIODevice::ReadOnly)) return {};
  bool inside = false;
  for (const QByteArray& line : smaps.readAll().split('\n')) {
    const qsizetype dash = line.indexOf('-');
    const qsizetype space = line.indexOf(' ');
    // A mapping's first line starts "from-to perms ..."; its fields start "Name:".
    if (dash > 0 && space > dash && !line.left(space).endsWith(':')) {
      bool ok1 = false;
      bool ok2 = false;
      const auto from = line.left(dash).toULongLong(&ok1, 16);
      const auto to = line.mid(dash + 1, space - dash - 1).toULongLong(&ok2, 16);
      inside = ok1 && ok2 && address >= from && address < to;
    } else if (inside && line.startsWith("VmFlags:")) {
      return line.mid(8).trimmed();
    }
  }
  return {};
}

// The allocator's settings are the whole process's, so each case runs in a process of its own.
TEST(HeapTest, TheHeapGrowsOnceByAStretchAdvisedForHugePagesAndKeepsIt) {
  if (!fnd::heap::kSystemAllocator) GTEST_SKIP() << "a sanitizer's allocator has no program-break heap";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const auto before = reinterpret_cast<std::uintptr_t>(::sbrk(0));
        fnd::heap::reserveOnLargePages();
        const auto after = reinterpret_cast<std::uintptr_t>(::sbrk(0));
        const bool grew = after - before >= (std::uintptr_t{30} << 20);
        // Inside the stretch, clear of its ends, which are not whole huge pages.
        const std::uintptr_t middle = before + (after - before) / 2;
        const bool advised = flagsOfMappingAt(middle).split(' ').contains("hg");
        // Blocks freed at the top stay in the heap rather than being handed back.
        void* block = std::malloc(std::size_t{1} << 20);
        static_cast<volatile char*>(block)[0] = 1;
        std::free(block);
        const bool kept = reinterpret_cast<std::uintptr_t>(::sbrk(0)) >= after;
        std::exit(grew && advised && kept ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
