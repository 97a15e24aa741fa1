#include "Result.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

using phonetk::Failure;
using phonetk::Result;

namespace {

Result<std::unique_ptr<int>> make(bool good) {
    if (!good) return Failure("cannot make it", ENOSPC);
    return std::make_unique<int>(7);
}

Result<> check(int n) {
    if (n < 0) return Failure("negative");
    return {};
}

}  // namespace

TEST(Result, CarriesAMoveOnlyValueOrItsFailure) {
    Result<std::unique_ptr<int>> good = make(true);
    ASSERT_TRUE(good);
    EXPECT_EQ(**good, 7);
    std::unique_ptr<int> taken = std::move(good).value();
    EXPECT_EQ(*taken, 7);

    const Result<std::unique_ptr<int>> bad = make(false);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.failure().why(), "cannot make it");
    EXPECT_EQ(bad.failure().error(), ENOSPC);
}

TEST(Result, AVoidResultIsASuccessUnlessGivenAFailure) {
    EXPECT_TRUE(check(1).ok());
    const Result<> r = check(-1);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.failure().why(), "negative");
    EXPECT_EQ(r.failure().error(), 0);
}
