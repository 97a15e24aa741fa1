#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "QMetaType.h"

class QObject;

// What the signal and slot mechanism knows of one slot or signal.
struct QMetaData {
    enum Access { Private = 0, Protected = 1, Public = 2 };

    std::string signature;  // normalised, e.g. "slotCurrentChanged(QWidget*)"
    Access access = Public;
    // Calls the member on an object of the declaring class; arg points at the
    // signal's argument value (or is null when the signal has none).
    std::function<void(QObject*, const void* arg)> invoke;

    std::string name() const { return signature.substr(0, signature.find('(')); }
    // The argument types between the parentheses, e.g. "int" or "" (none).
    std::string arguments() const;
};

// The per-class table that the signal and slot mechanism works from: class
// name, superclass, slots with their access, signals. Each class declares it
// with Q_OBJECT and builds it once, in its staticMetaObject():
//
//   const QMetaObject* ZListBox::staticMetaObject() {
//       static const QMetaObject meta("ZListBox", QWidget::staticMetaObject(),
//           {QMetaObject::slot<"clear()">(&ZListBox::clear, QMetaData::Public)},
//           {QMetaObject::signal(highlightedSignal)});
//       return &meta;
//   }
//
// The signature of a slot is checked against the member's parameter types
// when the table is compiled: slot<"setNum(int)">(&QLabel::setText, ...)
// does not build, since setText takes a const QString&. A signal's signature
// is checked where its QSignal is declared (see QMetaType.h).
class QMetaObject {
public:
    QMetaObject(const char* className, const QMetaObject* superClass,
                std::initializer_list<QMetaData> slots = {},
                std::initializer_list<QMetaData> signalList = {});

    const char* className() const { return name_.c_str(); }
    const char* superClassName() const { return super_ ? super_->className() : nullptr; }
    const QMetaObject* superClass() const { return super_; }

    // Slots and signals declared by this class itself (not inherited).
    const std::vector<QMetaData>& slotList() const { return slots_; }
    const std::vector<QMetaData>& signalList() const { return signals_; }
    int numSlots(bool withSuper = false) const;
    int numSignals(bool withSuper = false) const;

    // Looks a normalised signature up in this class and then its superclasses.
    const QMetaData* findSlot(const std::string& normalised) const;
    const QMetaData* findSignal(const std::string& normalised) const;
    bool inherits(const char* className) const;

    // Removes white space that carries no meaning: "f( QWidget * )" and
    // "f(QWidget*)" become the same; a blank stays only between two words
    // ("const QString&", "unsigned int").
    static std::string normalizeSignature(const char* signature);

#define Q_SLOT_SIGNATURE_MISMATCH                                                        \
    "slot signature disagrees with the member's parameter types: the signature must be " \
    "\"name(type)\" with the type spelled as the member declares it, e.g. "              \
    "slot<\"setText(const QString&)\">(&QLabel::setText, ...)"

    // A slot entry: slot<"name(args)">(&Class::member, access). The
    // argument types in the signature must be the member's parameter types,
    // spelled as declared ("const QString&" for a const QString& parameter).
    template <QFixedString Signature, class C>
    static QMetaData slot(void (C::*member)(), QMetaData::Access access) {
        static_assert(QMetaSignature::fits<>(Signature.view()), Q_SLOT_SIGNATURE_MISMATCH);
        return {normalizeSignature(Signature.text), access,
                [member](QObject* o, const void*) { (static_cast<C*>(o)->*member)(); }};
    }

    template <QFixedString Signature, class C, class Arg>
    static QMetaData slot(void (C::*member)(Arg), QMetaData::Access access) {
        static_assert(QMetaSignature::fits<Arg>(Signature.view()), Q_SLOT_SIGNATURE_MISMATCH);
        using Value = std::remove_cvref_t<Arg>;
        return {normalizeSignature(Signature.text), access, [member](QObject* o, const void* arg) {
                    (static_cast<C*>(o)->*member)(*static_cast<const Value*>(arg));
                }};
    }

    // A signal entry, from the signal's typed declaration.
    template <QFixedString Signature, class... Args>
    static QMetaData signal(const QSignal<Signature, Args...>& s) {
        return {s.signature(), QMetaData::Public, {}};
    }
#undef Q_SLOT_SIGNATURE_MISMATCH

private:
    std::string name_;
    const QMetaObject* super_;
    std::vector<QMetaData> slots_;
    std::vector<QMetaData> signals_;
};

// Declares a class to the signal and slot mechanism. The class then defines
// staticMetaObject() (see QMetaObject) and className().
#define Q_OBJECT                                                                       \
public:                                                                                \
    static const QMetaObject* staticMetaObject();                                      \
    const QMetaObject* metaObject() const override { return staticMetaObject(); }      \
    const char* className() const override { return staticMetaObject()->className(); } \
    void initMetaObject() override { staticMetaObject(); }                             \
                                                                                       \
private:

// Signature strings for connect(): "1" marks a slot, "2" a signal.
#define SLOT(a) "1" #a
#define SIGNAL(a) "2" #a
