#pragma once

#include <memory>

class QObject;

namespace QPointerGuard {
// The flag that turns false when the object starts being destroyed.
std::shared_ptr<const bool> token(const QObject* object);
}  // namespace QPointerGuard

// A pointer to a QObject that reads null once the object is destroyed (from
// the moment its destruction begins, so not while its children die either).
// Copies share the same watch: every copy goes null together.
//
//   QPointer<ZOptionsMenu> menu = new ZOptionsMenu(...);
//   ...
//   if (menu) menu->hide();
//
// To go on after a call that may delete this object:
//
//   QPointer<ZOptionsMenu> self(this);
//   emitSignal(hiddenSignal);
//   if (!self) return;
template <class T>
class QPointer {
public:
    QPointer() = default;
    QPointer(T* object)  // NOLINT: implicit, like the raw pointer it replaces
        : object_(object), alive_(object ? QPointerGuard::token(object) : nullptr) {}
    QPointer& operator=(T* object) { return *this = QPointer(object); }

    T* get() const { return alive_ && *alive_ ? object_ : nullptr; }
    T* data() const { return get(); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    operator T*() const { return get(); }  // NOLINT: implicit on purpose
    explicit operator bool() const { return get() != nullptr; }
    bool isNull() const { return get() == nullptr; }
    void clear() {
        object_ = nullptr;
        alive_.reset();
    }

private:
    T* object_ = nullptr;
    std::shared_ptr<const bool> alive_;
};
