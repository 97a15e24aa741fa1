/*
 * Keeps live guards as a stack linked through outer_; they must end in reverse order of their
 * making, or innermost would point at a dead one.
 */
#include "ExpectedConnectionFailures.h"

namespace phonetk {

namespace {

ExpectedConnectionFailures* innermost = nullptr;

}  // namespace

ExpectedConnectionFailures::ExpectedConnectionFailures() : outer_(innermost) { innermost = this; }

ExpectedConnectionFailures::~ExpectedConnectionFailures() { innermost = outer_; }

bool ExpectedConnectionFailures::take(const std::string& line) {
    if (!innermost) return false;
    innermost->lines_.push_back(line);
    return true;
}

}  // namespace phonetk
