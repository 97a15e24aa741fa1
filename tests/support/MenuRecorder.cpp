/*
 * Ties slot signatures to MenuRecorder's methods through a hand-written meta object, so that they
 * can be found by text; the slots then all pass through record.
 */
#include "MenuRecorder.h"

const QMetaObject* MenuRecorder::staticMetaObject() {
    // Built once, on the first call, so later calls return the same address.
    static const QMetaObject meta(
        "MenuRecorder", QObject::staticMetaObject(),
        {
            QMetaObject::slot<"open()">(&MenuRecorder::open, QMetaData::Public),
            QMetaObject::slot<"save()">(&MenuRecorder::save, QMetaData::Public),
            QMetaObject::slot<"about()">(&MenuRecorder::about, QMetaData::Public),
            QMetaObject::slot<"exitApp()">(&MenuRecorder::exitApp, QMetaData::Public),
            QMetaObject::slot<"mp4()">(&MenuRecorder::mp4, QMetaData::Public),
            QMetaObject::slot<"avi()">(&MenuRecorder::avi, QMetaData::Public),
            QMetaObject::slot<"gp3()">(&MenuRecorder::gp3, QMetaData::Public),
            QMetaObject::slot<"ac3()">(&MenuRecorder::ac3, QMetaData::Public),
            QMetaObject::slot<"amr()">(&MenuRecorder::amr, QMetaData::Public),
            QMetaObject::slot<"other()">(&MenuRecorder::other, QMetaData::Public),
        });
    return &meta;
}

void MenuRecorder::record(const std::string& name) {
    // The call is stored before the hook runs, so a hook that looks at calls finds its own entry
    // last.
    calls.push_back(name);
    // Calling an empty std::function would throw.
    if (hook) hook(name);
}
