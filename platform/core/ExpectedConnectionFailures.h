#pragma once

#include <string>
#include <vector>

namespace phonetk {

// While one of these lives, a connection that cannot be made is not written
// to standard error and does not abort the test build: its line (see
// ConnectionFailure) is kept here, and the connecting call returns false as
// always. This is how a test expects a failure and checks what was said:
//
//   phonetk::ExpectedConnectionFailures expected;
//   EXPECT_FALSE(QObject::connect(&list, "2selected(int)", &gui, "1nope(int)"));
//   ASSERT_EQ(expected.lines().size(), 1u);
//   EXPECT_THAT(expected.lines()[0], HasSubstr("unknown slot"));
//
// Guards nest; the innermost one takes the lines. A failure outside any
// guard in a test build still aborts (a death test checks that).
class ExpectedConnectionFailures {
public:
    ExpectedConnectionFailures();
    ~ExpectedConnectionFailures();
    ExpectedConnectionFailures(const ExpectedConnectionFailures&) = delete;
    ExpectedConnectionFailures& operator=(const ExpectedConnectionFailures&) = delete;

    // The failures reported while this guard was the innermost, in order.
    const std::vector<std::string>& lines() const { return lines_; }

    // Hands a failure's line to the innermost guard; false when there is none.
    static bool take(const std::string& line);

private:
    ExpectedConnectionFailures* outer_;
    std::vector<std::string> lines_;
};

}  // namespace phonetk
