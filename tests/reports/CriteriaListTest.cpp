// The tick lists of the report criteria windows keep each entry's key beside its text.
#include "reports/CriteriaList.h"

#include <gtest/gtest.h>

namespace kiostra {
namespace {

TEST(CriteriaListTest, TickedKeysComeInListOrderWhateverTheText)
{
    CriteriaList list;
    // Two entries with the same shown text: only the key tells them apart.
    list.fill({{"ΠΕΛΑΤΗΣ", 7}, {"ΑΛΛΟΣ", 3}, {"ΠΕΛΑΤΗΣ", 12}, {"ΤΡΙΤΟΣ", 5}});
    EXPECT_TRUE(list.isEnabled());
    EXPECT_EQ(list.currentRow(), -1);
    EXPECT_EQ(list.tickedCount(), 0);
    EXPECT_TRUE(list.tickedIds().empty());

    list.setTicked(3, true);
    list.setTicked(0, true);
    list.setTicked(2, true);
    EXPECT_EQ(list.tickedIds(), (std::vector<int64_t>{7, 12, 5}));
    EXPECT_EQ(list.tickedRows(), (std::vector<int>{0, 2, 3}));

    list.untickAll();
    EXPECT_EQ(list.tickedCount(), 0);

    // Refilling drops the old entries and their ticks.
    list.setTicked(1, true);
    list.fill({{"ΝΕΟΣ", 40}});
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.tickedCount(), 0);
}

TEST(CriteriaListTest, ItemCodesAreKeptAsTheyAreStored)
{
    CriteriaList list;
    // Codes with blanks, quotes and more than the shown width survive untouched.
    list.addEntry("       A B  ΠΡΩΤΟ", QString(" A B "));
    list.addEntry("   O'NEIL  ΔΕΥΤΕΡΟ", QString("O'NEIL"));
    list.setTicked(0, true);
    list.setTicked(1, true);
    EXPECT_EQ(list.tickedCodes(), (std::vector<std::string>{" A B ", "O'NEIL"}));

    CriteriaList plain(nullptr, false); // a single-choice list: nothing can be ticked
    plain.addEntry("001", 1);
    plain.setTicked(0, true);
    EXPECT_EQ(plain.tickedCount(), 0);
    EXPECT_EQ(plain.key(0).toInt(), 1);
}

} // namespace
} // namespace kiostra
