// Long runs of the things a user repeats: page changes and dialogs opened and
// closed. Memory must not grow with them (the count is bounded; nothing timed).
#include <gtest/gtest.h>
#include <malloc.h>

#include "Phone.h"
#include "ZNavTabWidget.h"

namespace {

long heapInUse() {
    malloc_trim(0);
    return static_cast<long>(mallinfo2().uordblks);
}

constexpr long OneMegabyte = 1024 * 1024;

}  // namespace

TEST(Soak, TenThousandPageChangesKeepMemoryFlat) {
    Phone phone;
    long before = 0;
    // A first round warms the caches (glyphs, scaled icons).
    for (int i = 0; i < 100; ++i) phone.keys({Qt::Key_Right});
    phone.then([&] { before = heapInUse(); });
    for (int i = 0; i < 10000; ++i) phone.keys({Qt::Key_Right});
    long after = 0;
    phone.then([&] { after = heapInUse(); });
    EXPECT_EQ(phone.run(), 0);
    EXPECT_EQ(phone.gui().forTests().tabWidget->currentPageIndex(), 0);
    EXPECT_LT(after - before, OneMegabyte) << "heap grew from " << before << " to " << after;
}

TEST(Soak, AThousandDialogsOpenedAndClosedKeepMemoryFlat) {
    Phone phone;
    const std::vector<std::vector<int>> cycle = {
        {Qt::Key_F1, Qt::Key_Down, Qt::Key_Return, Qt::Key_F2},               // Open, Reject
        {Qt::Key_F1, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return, Qt::Key_F2,  // Save as, Reject,
         Qt::Key_Return},                                                     // close the message
        {Qt::Key_F1, Qt::Key_Up, Qt::Key_Up, Qt::Key_Return, Qt::Key_F1},     // About, close
    };
    long before = 0;
    for (int i = 0; i < 30; ++i) phone.keys(cycle[i % 3]);
    phone.then([&] { before = heapInUse(); });
    for (int i = 0; i < 1000; ++i) phone.keys(cycle[i % 3]);
    long after = 0;
    phone.then([&] {
        after = heapInUse();
        EXPECT_EQ(phone.activeWindowClass(), "ZGui");
    });
    EXPECT_EQ(phone.run(), 0);
    EXPECT_LT(after - before, OneMegabyte) << "heap grew from " << before << " to " << after;
    EXPECT_TRUE(phone.converterRuns().empty());
}
