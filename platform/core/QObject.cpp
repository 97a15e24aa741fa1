/*
 * Ties objects together in two ways: a parent owns and deletes its children, and signals of one
 * object call slots, member functions or signals of another. Each connection is one shared record
 * listed both in the sender's outgoing_ and in the receiver's incoming_, so whichever end dies
 * first can remove it from the other. connect() and connectCall() create the records,
 * activateSignal() walks them, and disconnect() or the destructor marks them dead before dropping
 * them. Handlers may disconnect or delete objects while a signal is being delivered, which is why
 * delivery works on a copy and checks for life at each step.
 */
#include "QObject.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "ConnectionFailure.h"
#include "QEventLoop.h"

struct QObject::Connection {
    QObject* sender;
    std::string signal;
    QObject* receiver;
    // The slot's or signal's signature; empty for a member function
    // connected in the typed form.
    std::string member;
    bool memberIsSignal;
    // Runs the slot or member function on the receiver (unused for a signal).
    std::function<void(QObject*, const void*)> call;
    // Cleared on disconnection. A delivery in progress may still hold the record in its copied
    // list and must skip it then.
    bool alive = true;
};

namespace {

// The object whose signal is being delivered to a slot or member function, null outside such a
// call; shared by all objects.
const QObject* currentSender = nullptr;

// The slot may take fewer arguments than the signal gives, never others.
bool argumentsFit(const std::string& signalArgs, const std::string& memberArgs) {
    if (memberArgs.empty() || memberArgs == signalArgs) return true;
    // Accepts a leading part of the signal's list that ends at a comma: "int" fits "int,bool", but
    // "QWidget" does not fit "QWidget*", where the next character is '*'.
    return signalArgs.size() > memberArgs.size() &&
           signalArgs.compare(0, memberArgs.size(), memberArgs) == 0 &&
           signalArgs[memberArgs.size()] == ',';
}

}  // namespace

const QMetaObject* QObject::staticMetaObject() {
    static const QMetaObject meta(
        "QObject", nullptr,
        {QMetaObject::slot<"deleteLater()">(&QObject::deleteLater, QMetaData::Public)},
        {QMetaObject::signal(destroyedSignal)});
    return &meta;
}

// Hands out the shared flag that the destructor sets to false, so a guard can learn of the
// object's death without touching the object.
std::shared_ptr<const bool> QPointerGuard::token(const QObject* object) { return object->alive_; }

QObject::QObject(QObject* parent, const char* name) : name_(name ? name : "") {
    setParentObject(parent);
}

QObject::~QObject() {
    // By now only the QObject part of this object is left: its own slots
    // cannot run any more, so connections to itself go before "destroyed()".
    for (auto& c : outgoing_)
        if (c->receiver == this) c->alive = false;
    // Must come before disconnectAll(), which would leave no receiver to tell. The alive flag is
    // still true while these receivers run.
    destroyed();
    *alive_ = false;
    deleteChildren();
    disconnectAll();
    QEventLoop::forgetObject(this);
    // Leaves the parent's list, so the parent does not delete this object a second time.
    // deleteChildren() also relies on it: its loop ends only because each deleted child removes
    // itself here.
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        parent_ = nullptr;
    }
}

bool QObject::isA(const char* className) const {
    return std::strcmp(this->className(), className) == 0;
}

// Moves the object to the end of the new parent's children; null only detaches it, and then no
// parent deletes it.
void QObject::setParentObject(QObject* parent) {
    if (parent == parent_) return;
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
}

void QObject::deleteChildren() {
    while (!children_.empty()) delete children_.front();
}

bool QObject::event(QEvent*) { return false; }

bool QObject::eventFilter(QObject*, QEvent*) { return false; }

void QObject::installEventFilter(QObject* filter) {
    if (!filter) return;
    // Keeps a filter in the list at most once and makes it the newest: after installing A, B and A
    // again, A runs first, then B.
    removeEventFilter(filter);
    filters_.emplace_back(filter);
}

void QObject::removeEventFilter(QObject* filter) {
    filters_.erase(std::remove_if(filters_.begin(), filters_.end(),
                                  [filter](const QPointer<QObject>& f) {
                                      // Entries whose filter has been destroyed are swept out
                                      // along the way.
                                      return f.isNull() || f.get() == filter;
                                  }),
                   filters_.end());
}

bool QObject::runEventFilters(QObject* watched, QEvent* e) {
    // Newest filter first; a filter may remove itself or others while it runs.
    const auto filters = filters_;
    // The copy holds guarded pointers, so a filter destroyed by an earlier one reads as null and
    // is skipped. The first filter to return true ends the run.
    for (auto it = filters.rbegin(); it != filters.rend(); ++it)
        if (QObject* filter = *it; filter && filter->eventFilter(watched, e)) return true;
    return false;
}

namespace {

std::string argumentList(const std::string& args) { return "(" + args + ")"; }

}  // namespace

// Checks everything before touching either object, so a refused connection is reported and changes
// nothing. Connecting the same pair twice makes two records, and the slot then runs twice per
// signal.
bool QObject::connect(const QObject* sender, const char* signal, const QObject* receiver,
                      const char* member) {
    const auto fail = [&](std::string_view reason) {
        phonetk::ConnectionFailure::report(sender, phonetk::ConnectionFailure::endName(signal),
                                           receiver, phonetk::ConnectionFailure::endName(member),
                                           reason);
        return false;
    };
    if (!sender) return fail("no sender");
    if (!receiver) return fail("no receiver");
    if (!signal) return fail("no signal");
    if (!member) return fail("no member");
    if (signal[0] != '2') return fail("the signal is not marked as one (SIGNAL(...) or \"2...\")");
    if (member[0] != '1' && member[0] != '2')
        return fail(
            "the member is not marked as a slot or signal (SLOT(...), SIGNAL(...), "
            "\"1...\" or \"2...\")");
    // The first character is only the '1' or '2' marker; the tables hold signatures without it.
    const std::string signalSig = QMetaObject::normalizeSignature(signal + 1);
    const std::string memberSig = QMetaObject::normalizeSignature(member + 1);
    const QMetaData* sig = sender->metaObject()->findSignal(signalSig);
    if (!sig) return fail("unknown signal");
    const bool memberIsSignal = member[0] == '2';
    const QMetaData* target = memberIsSignal ? receiver->metaObject()->findSignal(memberSig)
                                             : receiver->metaObject()->findSlot(memberSig);
    if (!target) return fail(memberIsSignal ? "unknown signal of the receiver" : "unknown slot");
    if (!argumentsFit(sig->arguments(), target->arguments()))
        return fail("arguments do not fit: the signal gives " + argumentList(sig->arguments()) +
                    ", the " + (memberIsSignal ? "signal" : "slot") + " takes " +
                    argumentList(target->arguments()));
    // Only private access is restricted here; protected slots can be connected from any sender.
    if (!memberIsSignal && target->access == QMetaData::Private && sender != receiver)
        return fail("private slot, reachable only from its own object's signals");

    auto* s = const_cast<QObject*>(sender);
    auto* r = const_cast<QObject*>(receiver);
    auto c = std::make_shared<Connection>(
        Connection{s, signalSig, r, target->signature, memberIsSignal, target->invoke});
    s->outgoing_.push_back(c);
    r->incoming_.push_back(c);
    return true;
}

// The typed form: signal must be non-null, already normalised and without the "2" marker, since it
// is looked up as it stands. No argument lists are compared here, so call must accept the argument
// pointer that this signal delivers.
bool QObject::connectCall(const QObject* sender, const char* signal, QObject* receiver,
                          std::function<void(QObject*, const void*)> call) {
    const std::string signalEnd = std::string("signal ") + signal;
    const auto fail = [&](std::string_view reason) {
        phonetk::ConnectionFailure::report(sender, signalEnd, receiver, "member function", reason);
        return false;
    };
    if (!sender) return fail("no sender");
    if (!receiver) return fail("no receiver");
    if (!sender->metaObject()->findSignal(signal)) return fail("unknown signal");
    auto* s = const_cast<QObject*>(sender);
    auto c = std::make_shared<Connection>(
        Connection{s, signal, receiver, std::string(), false, std::move(call)});
    s->outgoing_.push_back(c);
    receiver->incoming_.push_back(c);
    return true;
}

std::vector<QObject::ConnectionInfo> QObject::connections() const {
    std::vector<ConnectionInfo> out;
    for (const auto& c : outgoing_)
        if (c->alive) out.push_back({c->signal, c->receiver, c->member, c->memberIsSignal});
    return out;
}

// A null signal, receiver or member matches anything, so passing only a sender drops all its
// outgoing connections. Typed connections store an empty member and are not matched by a named
// slot. Returns whether at least one connection was removed.
bool QObject::disconnect(const QObject* sender, const char* signal, const QObject* receiver,
                         const char* member) {
    if (!sender) return false;
    const std::string signalSig = signal ? QMetaObject::normalizeSignature(signal + 1) : "";
    const std::string memberSig = member ? QMetaObject::normalizeSignature(member + 1) : "";
    bool any = false;
    auto* s = const_cast<QObject*>(sender);
    for (auto& c : s->outgoing_) {
        if (signal && c->signal != signalSig) continue;
        if (receiver && c->receiver != receiver) continue;
        if (member && c->member != memberSig) continue;
        c->alive = false;
        auto& in = c->receiver->incoming_;
        in.erase(std::remove(in.begin(), in.end(), c), in.end());
        any = true;
    }
    // Dead records are erased after the loop, because erasing from outgoing_ inside it would
    // invalidate the iteration.
    s->outgoing_.erase(std::remove_if(s->outgoing_.begin(), s->outgoing_.end(),
                                      [](const auto& c) { return !c->alive; }),
                       s->outgoing_.end());
    return any;
}

void QObject::disconnectAll() {
    for (auto& c : outgoing_) {
        c->alive = false;
        // A connection to itself sits in this object's own two lists, which are both cleared
        // whole, so no search is needed.
        if (c->receiver == this) continue;
        auto& in = c->receiver->incoming_;
        in.erase(std::remove(in.begin(), in.end(), c), in.end());
    }
    outgoing_.clear();
    for (auto& c : incoming_) {
        c->alive = false;
        if (c->sender == this) continue;
        auto& out = c->sender->outgoing_;
        out.erase(std::remove(out.begin(), out.end(), c), out.end());
    }
    incoming_.clear();
}

void QObject::activateSignal(const char* normalised, const void* arg) {
    if (signalsBlocked_ || outgoing_.empty()) return;
    const std::string_view sig = normalised;
    // A copy, because a slot may connect or disconnect and so change outgoing_. Connections added
    // during delivery wait for the next emission.
    std::vector<std::shared_ptr<Connection>> targets;
    for (const auto& c : outgoing_)
        if (c->signal == sig) targets.push_back(c);
    const QPointer<QObject> self(this);
    for (const auto& c : targets) {
        if (!c->alive) continue;
        if (c->memberIsSignal) {
            // Forwards the same argument as the receiver's own signal. If A's signal leads to B's
            // signal and that to a slot, sender() in the slot is B.
            c->receiver->activateSignal(c->member.c_str(), arg);
        } else {
            const QObject* previous = currentSender;
            currentSender = this;
            c->call(c->receiver, arg);
            // Restores the outer value, so a slot that itself emitted a signal still sees its own
            // sender afterwards.
            currentSender = previous;
        }
        // The handler may have deleted this object; nothing of it may be used after that.
        if (!self) return;
    }
}

void QObject::destroyed() { emitSignal(destroyedSignal); }

const QObject* QObject::sender() { return currentSender; }

// Queues the deletion, so a handler still running on this object can finish first. If the object
// is deleted earlier by other means, the destructor's forgetObject() drops the queued entry.
void QObject::deleteLater() { QEventLoop::postDeferredDelete(this); }
