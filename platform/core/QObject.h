#pragma once

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "QMetaObject.h"
#include "QPointer.h"

class QEvent;

// The base of every toolkit object: a name, a parent that owns it, children
// that die with it, event delivery with filters, and signals and slots
// connected at run time by signature strings.
//
// A signal is declared as a QSignal constant of its class and emitted with
// emitSignal(signal, argument); every slot connected to it runs at once, in
// the order of connection, with the argument. Objects may be deleted from
// inside a slot, the sender included: connections to a deleted receiver are
// skipped, and an emission whose sender dies stops there.
//
// Connections come in two forms. By signature strings, as the classic
// toolkit writes them:
//
//   connect(list, "2selected(int)", this, "1rowChosen(int)");
//
// and typed, from the signal constant to a member function, which the
// compiler checks (the member must take what the signal gives, or less):
//
//   connect(list, ZListBox::selectedSignal, this, &Picker::rowChosen);
//
// A connection that cannot be made is never silent: it is reported with
// phonetk::ConnectionFailure (one line on standard error; the test build
// aborts) and connect() returns false.
class QObject {
public:
    explicit QObject(QObject* parent = nullptr, const char* name = nullptr);
    virtual ~QObject();
    QObject(const QObject&) = delete;
    QObject& operator=(const QObject&) = delete;

    // Its signals, for connect() in the typed form.
    static constexpr QSignal<"destroyed()"> destroyedSignal{};

    static const QMetaObject* staticMetaObject();
    virtual const QMetaObject* metaObject() const { return staticMetaObject(); }
    virtual const char* className() const { return "QObject"; }
    virtual void initMetaObject() { staticMetaObject(); }
    bool inherits(const char* className) const { return metaObject()->inherits(className); }
    bool isA(const char* className) const;
    virtual bool isWidgetType() const { return false; }

    const char* name() const { return name_.c_str(); }
    void setName(const char* name) { name_ = name ? name : ""; }

    QObject* parent() const { return parent_; }
    const std::vector<QObject*>& children() const { return children_; }
    // Moves this object under another parent (or none).
    void setParentObject(QObject* parent);

    // Handles an event sent to this object; true when it was used.
    virtual bool event(QEvent* e);
    // Sees events for objects this one filters before they do; true eats the event.
    virtual bool eventFilter(QObject* watched, QEvent* e);
    void installEventFilter(QObject* filter);
    void removeEventFilter(QObject* filter);
    // Runs the installed filters, newest first, on an event for watched (this
    // object itself, or any object when this is the application); true when
    // one ate the event.
    bool runEventFilters(QObject* watched, QEvent* e);

    // signal: "2name(args)", member: "1slot(args)" or "2signal(args)". White
    // space in the signatures does not matter. Returns false, connects
    // nothing and reports why (see phonetk::ConnectionFailure) when an object
    // is missing, either end is unknown, the arguments do not fit or a
    // private slot is reached from another object.
    static bool connect(const QObject* sender, const char* signal, const QObject* receiver,
                        const char* member);
    // The typed form: a signal constant of the sender's class and a member
    // function of the receiver. The member takes no argument or the signal's
    // (as its type, or a pointer to a base class of what the signal points
    // at); anything else does not build. The signal must be one of the
    // sender's: that is checked, and reported, like the string form.
    template <class Sender, QFixedString Signature, class... Args, class Receiver, class Class,
              class... Params>
    static bool connect(const Sender* sender, const QSignal<Signature, Args...>& signal,
                        Receiver* receiver, void (Class::*member)(Params...)) {
        constexpr bool objects =
            std::is_base_of_v<QObject, Sender> && std::is_base_of_v<QObject, Receiver>;
        constexpr bool ownMember = std::is_base_of_v<Class, Receiver>;
        constexpr bool fits = QMetaSignature::memberTakes<std::tuple<Params...>, Args...>();
        static_assert(objects,
                      "connect: sender and receiver must be objects (derived from QObject)");
        static_assert(ownMember, "connect: the member function is not one of the receiver's");
        static_assert(fits,
                      "connect: the member function's parameters do not fit the signal's "
                      "arguments");
        if constexpr (objects && ownMember && fits) {
            return connectCall(
                sender, signal.signature(), receiver,
                [member](QObject* o, [[maybe_unused]] const void* arg) {
                    auto* r = static_cast<Receiver*>(o);
                    if constexpr (sizeof...(Params) == 0) {
                        (r->*member)();
                    } else {
                        using Value =
                            std::remove_cvref_t<std::tuple_element_t<0, std::tuple<Args...>>>;
                        (r->*member)(*static_cast<const Value*>(arg));
                    }
                });
        } else {
            return false;
        }
    }
    // A null signal, receiver or member acts as a wildcard.
    static bool disconnect(const QObject* sender, const char* signal, const QObject* receiver,
                           const char* member);

    // One connection of this object's signals, as connections() lists it.
    struct ConnectionInfo {
        std::string signal;  // normalised: "selected(int)"
        const QObject* receiver;
        // The slot's or signal's signature; empty for a member function
        // connected in the typed form.
        std::string member;
        bool memberIsSignal;
    };
    // The live connections of this object's signals, in order of connection.
    std::vector<ConnectionInfo> connections() const;

    void blockSignals(bool block) { signalsBlocked_ = block; }
    bool signalsBlocked() const { return signalsBlocked_; }

    // Deletes this object when the event loop gets back to the level it was
    // called from (or an outer one).
    void deleteLater();

    // The object whose signal is running the current slot, or null.
    static const QObject* sender();

    // signal "destroyed()" is emitted at the start of destruction.
    void destroyed();

protected:
    // Emits a signal declared in the class's meta-object. The argument must
    // have the signal's argument type (a pointer may also point at a derived
    // class); anything else does not build.
    template <QFixedString Signature>
    void emitSignal(const QSignal<Signature>& signal) {
        activateSignal(signal.signature(), nullptr);
    }
    template <QFixedString Signature, class Arg, class Value>
    void emitSignal(const QSignal<Signature, Arg>& signal, const Value& value) {
        using Declared = std::remove_cvref_t<Arg>;
        if constexpr (std::is_same_v<Value, Declared>) {
            activateSignal(signal.signature(), &value);
        } else if constexpr (std::is_pointer_v<Declared> &&
                             std::is_convertible_v<Value, Declared>) {
            const Declared converted = value;
            activateSignal(signal.signature(), &converted);
        } else {
            static_assert(std::is_same_v<Value, Declared>,
                          "emitSignal: the value's type is not the signal's argument type");
        }
    }
    // Deletes every child; subclasses that need their children gone before
    // their own teardown call it from their destructor.
    void deleteChildren();

private:
    struct Connection;
    friend std::shared_ptr<const bool> QPointerGuard::token(const QObject* object);
    void disconnectAll();
    static bool connectCall(const QObject* sender, const char* signal, QObject* receiver,
                            std::function<void(QObject*, const void*)> call);
    // Runs the slots connected to a signal; arg points at the value of the
    // signal's one argument, or is null for no argument.
    void activateSignal(const char* normalised, const void* arg);

    std::string name_;
    QObject* parent_ = nullptr;
    std::vector<QObject*> children_;
    std::vector<QPointer<QObject>> filters_;
    std::vector<std::shared_ptr<Connection>> outgoing_;
    std::vector<std::shared_ptr<Connection>> incoming_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool signalsBlocked_ = false;
};
