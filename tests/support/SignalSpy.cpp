/*
 * Turns signal emissions into stored values that a test can read back. For the string form,
 * watch() picks the slot whose argument list equals the signal's, and that slot wraps its argument
 * in a Value. Both forms end in note(), which stores the value, then writes the journal, then
 * calls onEmission.
 */
#include "SignalSpy.h"

#include <gtest/gtest.h>

#include "QWidget.h"
#include "ZListBoxItem.h"

// Each overload name maps to its own method. A new argument type for the string form needs an
// entry here as well as a method.
const QMetaObject* SignalSpy::staticMetaObject() {
    static const QMetaObject meta(
        "SignalSpy", QObject::staticMetaObject(),
        {
            QMetaObject::slot<"record()">(&SignalSpy::record, QMetaData::Public),
            QMetaObject::slot<"record(int)">(&SignalSpy::recordInt, QMetaData::Public),
            QMetaObject::slot<"record(bool)">(&SignalSpy::recordBool, QMetaData::Public),
            QMetaObject::slot<"record(const QString&)">(&SignalSpy::recordString,
                                                        QMetaData::Public),
            QMetaObject::slot<"record(QObject*)">(&SignalSpy::recordObject, QMetaData::Public),
            QMetaObject::slot<"record(QWidget*)">(&SignalSpy::recordWidget, QMetaData::Public),
            QMetaObject::slot<"record(ZListBoxItem*)">(&SignalSpy::recordItem, QMetaData::Public),
        });
    return &meta;
}

SignalSpy::SignalSpy(std::string label, std::vector<std::string>* journal)
    : label_(std::move(label)), journal_(journal) {}

SignalSpy::SignalSpy(const QObject* sender, const char* signal) { watch(sender, signal); }

bool SignalSpy::watch(const QObject* sender, const char* signal) {
    // The slot of the signal's own argument list: "2selected(int)" goes to
    // "1record(int)".
    std::string slot = "1record()";
    if (signal) {
        const std::string normalised = QMetaObject::normalizeSignature(signal);
        const auto open = normalised.find('(');
        if (open != std::string::npos) slot = "1record" + normalised.substr(open);
    }
    const bool made = QObject::connect(sender, signal, this, slot.c_str());
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    EXPECT_TRUE(made) << "the spy cannot watch " << (signal ? signal : "nothing");
    return made;
}

// The order matters: onEmission already sees this emission in count() and in the journal. The
// journal is not owned and must outlive the spy's emissions.
void SignalSpy::note(Value v) {
    values_.push_back(std::move(v));
    if (journal_) journal_->push_back(label_);
    if (onEmission) onEmission(*this);
}
