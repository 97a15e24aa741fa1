// Signal and slot declarations the compiler must check. Built as it stands,
// every declaration is right and the file compiles; each CASE_ macro swaps one
// of them for a mistake that must stop the build with its own diagnostic.

#include <vector>

#include "QObject.h"
#include "QString.h"

namespace {

#if defined(CASE_SIGNAL_TYPE)
// The signature names an int, the declaration carries a QString.
constexpr QSignal<"changed(int)", const QString&> changedSignal;
#else
constexpr QSignal<"changed(int)", int> changedSignal;
#endif
constexpr QSignal<"renamed(const QString&)", const QString&> renamedSignal;
constexpr QSignal<"pinged()"> pingedSignal;

class Receiver : public QObject {
    Q_OBJECT
public:
    void onNumber(int) {}
    void onText(const QString&) {}
    void onList(std::vector<int>) {}
    void onPing() {}
    void onFlag(bool) {}
    void onEdit(QString&) {}

    void emitAll([[maybe_unused]] int n, const QString& s) {
#if defined(CASE_EMIT_STRING_AS_INT)
        emitSignal(changedSignal, s);
#elif defined(CASE_EMIT_BOOL_AS_INT)
        emitSignal(changedSignal, true);
#elif defined(CASE_EMIT_ARGUMENT_ON_PLAIN_SIGNAL)
        emitSignal(pingedSignal, n);
#else
        emitSignal(changedSignal, n);
#endif
        emitSignal(renamedSignal, s);
        emitSignal(pingedSignal);
    }
};

const QMetaObject* Receiver::staticMetaObject() {
    static const QMetaObject meta(
        "Receiver", QObject::staticMetaObject(),
        {
#if defined(CASE_SLOT_STRING_FOR_INT)
            // The mistake that used to connect and call onNumber with a QString.
            QMetaObject::slot<"onNumber(const QString&)">(&Receiver::onNumber, QMetaData::Public),
#elif defined(CASE_SLOT_VALUE_FOR_REFERENCE)
            QMetaObject::slot<"onText(QString)">(&Receiver::onText, QMetaData::Public),
#elif defined(CASE_SLOT_MISSING_ARGUMENT)
            QMetaObject::slot<"onNumber()">(&Receiver::onNumber, QMetaData::Public),
#elif defined(CASE_SLOT_EXTRA_ARGUMENT)
            QMetaObject::slot<"onPing(int)">(&Receiver::onPing, QMetaData::Public),
#elif defined(CASE_SLOT_MALFORMED)
            QMetaObject::slot<"onNumber(int">(&Receiver::onNumber, QMetaData::Public),
#elif defined(CASE_SLOT_UNNAMED_TYPE)
            QMetaObject::slot<"onList(std::vector<int>)">(&Receiver::onList, QMetaData::Public),
#else
            QMetaObject::slot<"onNumber( int )">(&Receiver::onNumber, QMetaData::Public),
#endif
                QMetaObject::slot<"onText(const QString &)">(&Receiver::onText, QMetaData::Public),
                QMetaObject::slot<"onPing()">(&Receiver::onPing, QMetaData::Public),
        },
        {QMetaObject::signal(changedSignal), QMetaObject::signal(renamedSignal),
         QMetaObject::signal(pingedSignal)});
    return &meta;
}

// Typed connections: the member function must take what the signal gives.
class Other : public QObject {
public:
    void onNumber(int) {}
};

[[maybe_unused]] void connectTyped(Receiver* r, [[maybe_unused]] Other* o) {
#if defined(CASE_TYPED_STRING_FOR_INT)
    QObject::connect(r, changedSignal, r, &Receiver::onText);
#elif defined(CASE_TYPED_BOOL_FOR_INT)
    QObject::connect(r, changedSignal, r, &Receiver::onFlag);
#elif defined(CASE_TYPED_EXTRA_ARGUMENT)
    QObject::connect(r, pingedSignal, r, &Receiver::onNumber);
#elif defined(CASE_TYPED_MUTABLE_REFERENCE)
    QObject::connect(r, renamedSignal, r, &Receiver::onEdit);
#elif defined(CASE_TYPED_OTHER_CLASS)
    QObject::connect(r, changedSignal, r, &Other::onNumber);
#else
    QObject::connect(r, changedSignal, r, &Receiver::onNumber);
    QObject::connect(r, renamedSignal, r, &Receiver::onText);
    QObject::connect(r, renamedSignal, r, &Receiver::onPing);
    QObject::connect(r, changedSignal, o, &Other::onNumber);
    QObject::connect(r, pingedSignal, o, &QObject::deleteLater);
#endif
}

}  // namespace

const QMetaObject* receiverMeta() { return Receiver::staticMetaObject(); }
