/*
 * Exercises a result that holds either a value or a failure with a text and an error number. The
 * helpers return one or the other by implicit conversion, and the tests assert which it is before
 * reading value() or failure().
 */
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
    // Given no error number, the failure reports 0.
    if (n < 0) return Failure("negative");
    return {};
}

}  // namespace

TEST(Result, CarriesAMoveOnlyValueOrItsFailure) {
    Result<std::unique_ptr<int>> good = make(true);
    ASSERT_TRUE(good);
    EXPECT_EQ(**good, 7);
    // A unique_ptr cannot be copied, so value() is called on an rvalue to let the pointer be moved
    // out.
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

namespace {

struct Shape {
    // Needed because a Square is destroyed through a unique_ptr to Shape.
    virtual ~Shape() = default;
    virtual int corners() const = 0;
};
struct Square : Shape {
    int corners() const override { return 4; }
};

Result<std::unique_ptr<Square>> square(bool good) {
    if (!good) return Failure("no room", ENOMEM);
    return std::make_unique<Square>();
}

}  // namespace

TEST(Result, PassesADerivedValueOrTheFailureOnAsItsBase) {
    Result<std::unique_ptr<Shape>> good = square(true);
    ASSERT_TRUE(good);
    EXPECT_EQ(good.value()->corners(), 4);

    // Converting between result types must carry over both the text and the number.
    Result<std::unique_ptr<Shape>> bad = square(false);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.failure().why(), "no room");
    EXPECT_EQ(bad.failure().error(), ENOMEM);
}
