#pragma once

#include <cassert>
#include <concepts>
#include <optional>
#include <string>
#include <utility>

namespace phonetk {

// Why an operation failed: a sentence for a person (UTF-8 bytes, no trailing
// full stop) and, when the system gave one, its errno value (0 otherwise).
class Failure {
public:
    explicit Failure(std::string why, int error = 0) : why_(std::move(why)), error_(error) {}

    const std::string& why() const { return why_; }
    int error() const { return error_; }

private:
    std::string why_;
    int error_ = 0;
};

// What an operation that can fail gives back: its value, or the Failure that
// stopped it. Test it before use (`if (!r) report(r.failure().why());`);
// reading the value of a failed result, or the failure of a good one, is a
// programming error.
template <class T = void>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(Failure failure) : failure_(std::move(failure)) {}
    // From a result whose value converts to T (a derived class's pointer).
    template <class U>
    requires(!std::same_as<U, T> && std::convertible_to<U, T>) Result(Result<U>&& other) {
        if (other)
            value_.emplace(std::move(other).value());
        else
            failure_.emplace(other.failure());
    }

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }

    T& value() & {
        assert(ok());
        return *value_;
    }
    const T& value() const& {
        assert(ok());
        return *value_;
    }
    T&& value() && {
        assert(ok());
        return std::move(*value_);
    }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }

    const Failure& failure() const {
        assert(!ok());
        return *failure_;
    }

private:
    std::optional<T> value_;
    std::optional<Failure> failure_;
};

// An operation with nothing to give back but success or a Failure. A default
// one is a success.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : failure_(std::move(failure)) {}

    bool ok() const { return !failure_.has_value(); }
    explicit operator bool() const { return ok(); }

    const Failure& failure() const {
        assert(!ok());
        return *failure_;
    }

private:
    std::optional<Failure> failure_;
};

}  // namespace phonetk
