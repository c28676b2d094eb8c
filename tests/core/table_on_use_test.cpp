#include "core/table_on_use.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

namespace {
struct Entry {
  int32_t Value = -1;
  std::string Text = "none";
};
using Entries = TableOnUse<Entry, 5>;

// Reads a table the way a routine given its pointer does.
int32_t SumThroughPointer(const Entry* entries, int count) {
  return std::accumulate(entries, entries + count, 0, [](int32_t sum, const Entry& e) { return sum + e.Value; });
}
}  // namespace

TEST(TableOnUse, ReadsAsTheArrayItStandsForAndGoesBackToItsDefaultsOnReset) {
  Entries table;
  for (const Entry& e : table) {
    EXPECT_EQ(e.Value, -1);
    EXPECT_EQ(e.Text, "none");
  }
  EXPECT_EQ(table.end() - table.begin(), 5);
  for (int32_t i = 0; i < 5; ++i) table[i] = {i, "entry " + std::to_string(i)};
  // Indexed, as a pointer and walked, it is one and the same storage.
  EXPECT_EQ(SumThroughPointer(table, 5), 0 + 1 + 2 + 3 + 4);
  Entry* first = table;
  EXPECT_EQ(first + 3, &table[3]);
  EXPECT_EQ(table[4].Text, "entry 4");

  table.Reset();
  for (const Entry& e : table) {
    EXPECT_EQ(e.Value, -1);
    EXPECT_EQ(e.Text, "none");
  }
}
