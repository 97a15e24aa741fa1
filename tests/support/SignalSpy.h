#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "QObject.h"
#include "QString.h"

class QWidget;
class ZListBoxItem;

// Watches signals and records each emission's argument, for tests. Connect
// it to any signal in the string form or the typed form:
//
//   SignalSpy selected(list, SIGNAL(selected(int)));
//   SignalSpy picked(browser, FileBrowser::pickedSignal);
//   list->setCurrentItem(2), ...;
//   EXPECT_EQ(selected.ints(), std::vector<int>{2});
//
// or bind it where the toolkit takes a receiver and a slot name:
//
//   menu->connectItem(2, &open, SignalSpy::Slot);
//   softKey->setClickedSlot(ZSoftKey::RIGHT, &exit, SignalSpy::Slot);
//
// A spy given a journal and a label also appends its label there, so spies
// sharing a journal tell in which order they ran (see SpyJournal). A spy
// whose watch cannot be made fails the test that made it.
class SignalSpy : public QObject {
    Q_OBJECT
public:
    // One emission's argument: none, or the value (a pointer as its address).
    using Value = std::variant<std::monostate, int, bool, QString, const void*>;

    // The slot to give connectItem() and setClickedSlot(): takes nothing.
    static constexpr const char* Slot = "1record()";

    explicit SignalSpy(std::string label = {}, std::vector<std::string>* journal = nullptr);
    SignalSpy(const QObject* sender, const char* signal);
    template <QFixedString Signature, class... Args>
    SignalSpy(const QObject* sender, const QSignal<Signature, Args...>& signal) {
        watch(sender, signal);
    }

    // Connects the spy to another signal, by signature string ("2name(args)"
    // or SIGNAL(name(args))) or typed; true when the connection was made.
    bool watch(const QObject* sender, const char* signal);
    template <QFixedString Signature, class... Args>
    bool watch(const QObject* sender, const QSignal<Signature, Args...>& signal) {
        return QObject::connect(sender, signal, this, &SignalSpy::take<Args...>);
    }

    int count() const { return static_cast<int>(values_.size()); }
    const std::vector<Value>& values() const { return values_; }
    const std::string& label() const { return label_; }
    void clear() { values_.clear(); }

    // The recorded arguments of a signal that carries an int, a bool, a
    // string or a pointer, in order.
    std::vector<int> ints() const { return all<int>(); }
    std::vector<bool> bools() const { return all<bool>(); }
    std::vector<QString> strings() const { return all<QString>(); }
    template <class T>
    std::vector<T*> pointers() const {
        std::vector<T*> out;
        for (const void* p : all<const void*>())
            out.push_back(static_cast<T*>(const_cast<void*>(p)));
        return out;
    }

    // Runs inside each emission, after it was recorded (to act in the slot's place).
    std::function<void(const SignalSpy&)> onEmission;

private:
    template <class T>
    std::vector<T> all() const {
        std::vector<T> out;
        for (const Value& v : values_)
            if (const T* x = std::get_if<T>(&v)) out.push_back(*x);
        return out;
    }

    template <class... Args>
    void take(Args... args) {
        if constexpr (sizeof...(Args) == 0) {
            note(Value());
        } else {
            (note(toValue(args)), ...);
        }
    }
    template <class T>
    static Value toValue(const T& v) {
        if constexpr (std::is_pointer_v<T>)
            return static_cast<const void*>(v);
        else
            return Value(v);
    }

    // The slots the string form connects to, one per argument type.
    void record() { note(Value()); }
    void recordInt(int v) { note(v); }
    void recordBool(bool v) { note(v); }
    void recordString(const QString& v) { note(v); }
    void recordObject(QObject* v) { note(static_cast<const void*>(v)); }
    void recordWidget(QWidget* v) { note(static_cast<const void*>(v)); }
    void recordItem(ZListBoxItem* v) { note(static_cast<const void*>(v)); }

    void note(Value v);

    std::string label_;
    std::vector<std::string>* journal_ = nullptr;
    std::vector<Value> values_;
};
