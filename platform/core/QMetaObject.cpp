/*
 * Searches the per-class tables of slots and signals that connections are made from. Each table
 * points at its superclass's table, and lookups, full counts and inherits() follow that chain
 * upwards until a class has no superclass. Signatures are compared as exact strings, so they must
 * be normalised before a lookup.
 */
#include "QMetaObject.h"

std::string QMetaData::arguments() const {
    const auto open = signature.find('(');
    const auto close = signature.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return {};
    // For "setNum(int)" open is 6 and close is 10, so 3 characters from index 7 give "int";
    // "clear()" gives a length of 0.
    return signature.substr(open + 1, close - open - 1);
}

QMetaObject::QMetaObject(const char* className, const QMetaObject* superClass,
                         std::initializer_list<QMetaData> slots,
                         std::initializer_list<QMetaData> signalList)
    : name_(className), super_(superClass), slots_(slots), signals_(signalList) {}

int QMetaObject::numSlots(bool withSuper) const {
    const int own = static_cast<int>(slots_.size());
    return withSuper && super_ ? own + super_->numSlots(true) : own;
}

int QMetaObject::numSignals(bool withSuper) const {
    const int own = static_cast<int>(signals_.size());
    return withSuper && super_ ? own + super_->numSignals(true) : own;
}

// This class is searched before its superclasses, so a signature it declares again hides the
// inherited entry.
const QMetaData* QMetaObject::findSlot(const std::string& normalised) const {
    for (const QMetaObject* m = this; m; m = m->super_)
        for (const auto& s : m->slots_)
            if (s.signature == normalised) return &s;
    return nullptr;
}

const QMetaData* QMetaObject::findSignal(const std::string& normalised) const {
    for (const QMetaObject* m = this; m; m = m->super_)
        for (const auto& s : m->signals_)
            if (s.signature == normalised) return &s;
    return nullptr;
}

bool QMetaObject::inherits(const char* className) const {
    for (const QMetaObject* m = this; m; m = m->super_)
        if (m->name_ == className) return true;
    return false;
}

std::string QMetaObject::normalizeSignature(const char* signature) {
    return signature ? QMetaSignature::normalize(signature) : std::string();
}
