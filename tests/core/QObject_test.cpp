/*
 * Checks signals and slots, object ownership and event filters. Emitter sends, Receiver logs what
 * its slots are given and Sink keeps the last value; each lists its members in a static
 * QMetaObject, where connections made by text are looked up. In such a text a leading "2" marks a
 * signal and "1" a slot, while the typed form takes a signal constant and a member function
 * pointer. A connection that cannot be made returns false and leaves a line with the innermost
 * ExpectedConnectionFailures guard. With no guard it aborts the program, so tests that expect a
 * refusal set one up first.
 */
#include "QObject.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "ExpectedConnectionFailures.h"
#include "QEvent.h"
#include "QString.h"

namespace {

// Each constant ties a signature text to its argument types. The same constant fills Emitter's
// table, emits the signal and makes typed connections, so these uses cannot drift apart.
constexpr QSignal<"changed(QObject*)", QObject*> changedSignal;
constexpr QSignal<"number(int)", int> numberSignal;
constexpr QSignal<"text(const QString&)", const QString&> textSignal;
constexpr QSignal<"flag(bool)", bool> flagSignal;
constexpr QSignal<"plain()"> plainSignal;

// A sender with signals of each argument kind the toolkit uses.
class Emitter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void changed(QObject* page) { emitSignal(changedSignal, page); }
    void number(int n) { emitSignal(numberSignal, n); }
    void text(const QString& s) { emitSignal(textSignal, s); }
    void flag(bool b) { emitSignal(flagSignal, b); }
    void plain() { emitSignal(plainSignal); }
    // Emits a pointer to a class derived from the signal's QObject*.
    template <class Derived>
    void changedTo(Derived* page) {
        // The pointer is converted to QObject* on the way, so a receiver has to compare it with
        // the base pointer.
        emitSignal(changedSignal, page);
    }
};

// The table names its parent's table, which is how an inherited signal such as destroyed() is
// found. The empty braces are the slots and the list after them the signals. As a local static it
// is built on first use, whatever order the program's globals are set up in.
const QMetaObject* Emitter::staticMetaObject() {
    static const QMetaObject meta(
        "Emitter", QObject::staticMetaObject(), {},
        {QMetaObject::signal(changedSignal), QMetaObject::signal(numberSignal),
         QMetaObject::signal(textSignal), QMetaObject::signal(flagSignal),
         QMetaObject::signal(plainSignal)});
    return &meta;
}

class Receiver : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    std::vector<std::string> log;
    // An object for onNothing() to delete, once. Tests point it at another receiver or at the
    // sender to destroy it in the middle of an emission.
    QObject* toDelete = nullptr;
    // Compared by address only, since the sender may be gone by the time a test looks at it.
    const QObject* lastSender = nullptr;

    void onChanged(QObject* o) {
        log.push_back(std::string("changed:") + (o ? o->name() : "null"));
    }
    void onNumber(int n) { log.push_back("number:" + std::to_string(n)); }
    void onText(const QString& s) { log.push_back(std::string("text:") + s.latin1()); }
    void onNothing() {
        log.push_back("nothing");
        // Has to be read inside the slot: outside an emission sender() is null.
        lastSender = QObject::sender();
        if (toDelete) {
            QObject* d = toDelete;
            // Cleared before the delete, because the deletion can emit signals that lead back
            // here, and a later call must not delete the same object again.
            toDelete = nullptr;
            delete d;
        }
    }

protected:
    void onProtected() { log.push_back("protected"); }

private:
    void onPrivate() { log.push_back("private"); }
};

// As a member function this may take the addresses of the protected and private slots. White space
// in the texts does not matter: "onNumber( int )" is found as "onNumber(int)". The access given
// with each slot is what connect() goes by when it refuses the private one.
const QMetaObject* Receiver::staticMetaObject() {
    static const QMetaObject meta(
        "Receiver", QObject::staticMetaObject(),
        {QMetaObject::slot<"onChanged(QObject*)">(&Receiver::onChanged, QMetaData::Public),
         QMetaObject::slot<"onNumber( int )">(&Receiver::onNumber, QMetaData::Public),
         QMetaObject::slot<"onText(const QString &)">(&Receiver::onText, QMetaData::Public),
         QMetaObject::slot<"onNothing()">(&Receiver::onNothing, QMetaData::Public),
         QMetaObject::slot<"onProtected()">(&Receiver::onProtected, QMetaData::Protected),
         QMetaObject::slot<"onPrivate()">(&Receiver::onPrivate, QMetaData::Private)});
    return &meta;
}

// Keeps the last value each slot received.
class Sink : public QObject {
    Q_OBJECT
public:
    QString text;
    int number = 0;
    QObject* object = nullptr;
    // Shows a value that was delivered twice, which the last value alone would hide.
    int calls = 0;
    void onText(const QString& s) { text = s, ++calls; }
    void onNumber(int n) { number = n, ++calls; }
    void onObject(QObject* o) { object = o, ++calls; }
};

const QMetaObject* Sink::staticMetaObject() {
    static const QMetaObject meta(
        "Sink", QObject::staticMetaObject(),
        {QMetaObject::slot<"onText(const QString&)">(&Sink::onText, QMetaData::Public),
         QMetaObject::slot<"onNumber(int)">(&Sink::onNumber, QMetaData::Public),
         QMetaObject::slot<"onObject(QObject*)">(&Sink::onObject, QMetaData::Public)});
    return &meta;
}

// What the compiler accepts as a signature for given argument types: the
// types spelled as declared, white space free, nothing more or less.
static_assert(QMetaSignature::fits<>("f()"));
static_assert(QMetaSignature::fits<int>("f( int )"));
static_assert(QMetaSignature::fits<const QString&>("f(const  QString &)"));
static_assert(QMetaSignature::fits<QString>("f(QString)"));
static_assert(QMetaSignature::fits<QObject*>("f(QObject *)"));
static_assert(QMetaSignature::fits<const QObject*>("f(const QObject*)"));
static_assert(QMetaSignature::fits<unsigned int>("f(unsigned  int)"));
static_assert(!QMetaSignature::fits<int>("f(const QString&)"));
// A value and a const reference are different spellings, so neither passes for the other, even
// though a call in C++ would accept both.
static_assert(!QMetaSignature::fits<QString>("f(const QString&)"));
static_assert(!QMetaSignature::fits<const QString&>("f(QString)"));
static_assert(!QMetaSignature::fits<QObject*>("f(QObject)"));
static_assert(!QMetaSignature::fits<int>("f()"));
static_assert(!QMetaSignature::fits<>("f(int)"));
// Malformed texts from here on: no closing bracket, no name, text after the bracket, doubled
// brackets, and a name with a dot in it.
static_assert(!QMetaSignature::fits<int>("f(int"));
static_assert(!QMetaSignature::fits<int>("(int)"));
static_assert(!QMetaSignature::fits<int>("f(int)g"));
static_assert(!QMetaSignature::fits<int>("f((int))"));
static_assert(!QMetaSignature::fits<int>("a.b(int)"));
// The signal's own text is normalised at compile time, so stray blanks never reach a lookup or a
// message.
static_assert(
    std::string_view(QSignal<" picked ( const QString & ) ", const QString&>::signature()) ==
    "picked(const QString&)");

// A subclass that adds nothing to the table still finds inherited slots.
class DerivedReceiver : public Receiver {
    Q_OBJECT
public:
    using Receiver::Receiver;
};

// With no slots or signals of its own, every lookup goes on to Receiver's table.
const QMetaObject* DerivedReceiver::staticMetaObject() {
    static const QMetaObject meta("DerivedReceiver", Receiver::staticMetaObject());
    return &meta;
}

}  // namespace

// A blank survives only between two words, as in "unsigned int", and is then a single one. Next to
// brackets, commas, "*" and "&" it goes, so " f ( QWidget * ) " becomes "f(QWidget*)".
TEST(MetaObject, NormalisesWhiteSpace) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"currentChanged(QWidget* )", "currentChanged(QWidget*)"},
        {" f ( QWidget * ) ", "f(QWidget*)"},
        {"picked(const  QString &)", "picked(const QString&)"},
        {"g(unsigned int,bool)", "g(unsigned int,bool)"},
        {"g(unsigned int , bool)", "g(unsigned int,bool)"},
        {"h(\tint\n)", "h(int)"},
    };
    for (const auto& c : cases) EXPECT_EQ(QMetaObject::normalizeSignature(c.in), c.out) << c.in;
}

TEST(MetaObject, DescribesClassChainSlotsAndSignals) {
    DerivedReceiver r;
    const QMetaObject* m = r.metaObject();
    EXPECT_STREQ(r.className(), "DerivedReceiver");
    EXPECT_STREQ(m->superClassName(), "Receiver");
    EXPECT_STREQ(m->superClass()->superClassName(), "QObject");
    EXPECT_TRUE(r.inherits("Receiver"));
    EXPECT_TRUE(r.inherits("QObject"));
    EXPECT_FALSE(r.inherits("Emitter"));
    // numSlots() counts one class's table, 0 here and 6 for Receiver, while findSlot() below
    // starts from the same empty table and searches up the chain.
    EXPECT_EQ(m->numSlots(), 0);
    EXPECT_EQ(m->superClass()->numSlots(), 6);
    const QMetaData* s = m->findSlot("onNumber(int)");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->access, QMetaData::Public);
    EXPECT_EQ(m->findSlot("onPrivate()")->access, QMetaData::Private);
    EXPECT_EQ(m->findSlot("onProtected()")->access, QMetaData::Protected);
    EXPECT_EQ(Emitter::staticMetaObject()->numSignals(), 5);
}

TEST(Connect, SignatureCodesAndWhiteSpace) {
    Emitter e;
    Receiver r;
    QObject other(nullptr, "page");
    // The codes are typed by hand here, while SIGNAL() and SLOT() in the next connection put them
    // in front themselves. Both ends are normalised, so the blanks do no harm.
    EXPECT_TRUE(QObject::connect(&e, "2changed(QObject* )", &r, "1onChanged( QObject *)"));
    EXPECT_TRUE(QObject::connect(&e, SIGNAL(number(int)), &r, SLOT(onNumber(int))));
    EXPECT_TRUE(QObject::connect(&e, "2text(const QString&)", &r, "1onText(const QString&)"));
    e.changed(&other);
    e.number(7);
    e.text("a b");
    EXPECT_EQ(r.log, (std::vector<std::string>{"changed:page", "number:7", "text:a b"}));
}

TEST(Connect, EmittedValuesArriveIntact) {
    Emitter e;
    // Stands between e and relayed: its signals are connected to those of e, so relayed gets a
    // value only after two emissions.
    Emitter relay;
    Sink direct;
    Sink relayed;
    ASSERT_TRUE(
        QObject::connect(&e, SIGNAL(text(const QString&)), &direct, SLOT(onText(const QString&))));
    ASSERT_TRUE(QObject::connect(&e, SIGNAL(number(int)), &direct, SLOT(onNumber(int))));
    ASSERT_TRUE(QObject::connect(&e, SIGNAL(changed(QObject*)), &direct, SLOT(onObject(QObject*))));
    // Through a signal connected to a signal the value is the same.
    ASSERT_TRUE(
        QObject::connect(&e, SIGNAL(text(const QString&)), &relay, SIGNAL(text(const QString&))));
    ASSERT_TRUE(QObject::connect(&e, SIGNAL(number(int)), &relay, SIGNAL(number(int))));
    ASSERT_TRUE(QObject::connect(&relay, SIGNAL(text(const QString&)), &relayed,
                                 SLOT(onText(const QString&))));
    ASSERT_TRUE(QObject::connect(&relay, SIGNAL(number(int)), &relayed, SLOT(onNumber(int))));

    // A long text with characters beyond Latin-1, an empty string and a null one.
    const QString texts[] = {
        QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac, a text longer than any inline buffer"),
        QString(""), QString()};
    for (const QString& t : texts) {
        e.text(t);
        EXPECT_TRUE(direct.text == t);
        EXPECT_TRUE(relayed.text == t);
        // Null is checked apart from the text, so that an empty string and a null one cannot be
        // taken for each other on the way.
        EXPECT_EQ(direct.text.isNull(), t.isNull());
        EXPECT_EQ(relayed.text.isNull(), t.isNull());
    }
    // The lowest int is written as a subtraction because 2147483648 is a literal too large for int
    // before the minus sign is applied.
    for (int n : {0, -1, 7, 2147483647, -2147483647 - 1}) {
        e.number(n);
        EXPECT_EQ(direct.number, n);
        EXPECT_EQ(relayed.number, n);
    }
    // A pointer to a derived class arrives as the same object.
    Sink page;
    e.changedTo(&page);
    EXPECT_EQ(direct.object, static_cast<QObject*>(&page));
    // The type is spelled out because it cannot be deduced from nullptr.
    e.changedTo<QObject>(nullptr);
    EXPECT_EQ(direct.object, nullptr);
    // Three texts, five numbers and two pointers. changed() is not passed on by the relay, so
    // relayed stops at eight.
    EXPECT_EQ(direct.calls, 3 + 5 + 2);
    EXPECT_EQ(relayed.calls, 3 + 5);
}

// Each row gives one reason for refusal: an unknown name at either end, a missing or wrong code,
// arguments that do not fit, a private slot or no signal at all. The whole line is compared, so a
// change of wording in the messages has to be made here too.
TEST(Connect, RefusesWhatCannotWorkAndSaysWhy) {
    Emitter e(nullptr, "emitter");
    Receiver r(nullptr, "receiver");
    const std::string ends = "Emitter \"emitter\" signal ";
    struct Case {
        const char* signal;
        const char* member;
        std::string said;  // the whole line
    } refused[] = {
        {"2number(int)", "1noSuchSlot()",
         ends + "number(int) to Receiver \"receiver\" slot noSuchSlot(): unknown slot"},
        {"2noSuchSignal()", "1onNothing()",
         ends + "noSuchSignal() to Receiver \"receiver\" slot onNothing(): unknown signal"},
        {"2number(int)", "2noSuchSignal(int)",
         ends + "number(int) to Receiver \"receiver\" signal noSuchSignal(int): unknown signal "
                "of the receiver"},
        {"number(int)", "1onNumber(int)",
         "Emitter \"emitter\" \"number(int)\" to Receiver \"receiver\" slot onNumber(int): the "
         "signal is not marked as one (SIGNAL(...) or \"2...\")"},
        {"1number(int)", "1onNumber(int)",
         "Emitter \"emitter\" slot number(int) to Receiver \"receiver\" slot onNumber(int): the "
         "signal is not marked as one (SIGNAL(...) or \"2...\")"},
        {"2number(int)", "onNumber(int)",
         ends + "number(int) to Receiver \"receiver\" \"onNumber(int)\": the member is not "
                "marked as a slot or signal (SLOT(...), SIGNAL(...), \"1...\" or \"2...\")"},
        {"2number(int)", "1onText(const QString&)",
         ends + "number(int) to Receiver \"receiver\" slot onText(const QString&): arguments do "
                "not fit: the signal gives (int), the slot takes (const QString&)"},
        {"2plain()", "1onNumber(int)",
         ends + "plain() to Receiver \"receiver\" slot onNumber(int): arguments do not fit: the "
                "signal gives (), the slot takes (int)"},
        {"2plain()", "1onPrivate()",
         ends + "plain() to Receiver \"receiver\" slot onPrivate(): private slot, reachable only "
                "from its own object's signals"},
        {nullptr, "1onNothing()",
         "Emitter \"emitter\" nothing to Receiver \"receiver\" slot onNothing(): no signal"},
    };
    phonetk::ExpectedConnectionFailures expected;
    for (const auto& c : refused) {
        // Taken before the call, so that each refusal has to add exactly one line, neither none
        // nor two.
        const size_t before = expected.lines().size();
        EXPECT_FALSE(QObject::connect(&e, c.signal, &r, c.member)) << c.said;
        ASSERT_EQ(expected.lines().size(), before + 1) << c.said;
        EXPECT_EQ(expected.lines().back(), "connect: cannot connect " + c.said);
    }
    EXPECT_FALSE(QObject::connect(nullptr, "2plain()", &r, "1onNothing()"));
    EXPECT_EQ(expected.lines().back(),
              "connect: cannot connect no object signal plain() to Receiver \"receiver\" slot "
              "onNothing(): no sender");
    EXPECT_FALSE(QObject::connect(&e, "2plain()", nullptr, "1onNothing()"));
    EXPECT_EQ(expected.lines().back(),
              "connect: cannot connect Emitter \"emitter\" signal plain() to no object slot "
              "onNothing(): no receiver");
    // The table's rows and the two calls with a null object above; nothing else was reported.
    EXPECT_EQ(expected.lines().size(), std::size(refused) + 2);
    EXPECT_TRUE(e.connections().empty());
    // Emits both signals to make sure that no refused connection was half made.
    e.number(1);
    e.plain();
    EXPECT_TRUE(r.log.empty());
}

TEST(Connect, ExpectedFailuresNestAndEndWithTheirScope) {
    Emitter e;
    Receiver r;
    phonetk::ExpectedConnectionFailures outer;
    {
        // The guards work as a stack: the inner one takes the lines while it lives, and its end
        // hands the task back to the outer one.
        phonetk::ExpectedConnectionFailures inner;
        EXPECT_FALSE(QObject::connect(&e, "2plain()", &r, "1missing()"));
        EXPECT_EQ(inner.lines().size(), 1u);
    }
    EXPECT_TRUE(outer.lines().empty());  // the inner guard took it
    EXPECT_FALSE(QObject::connect(&e, "2plain()", &r, "1missing()"));
    EXPECT_EQ(outer.lines().size(), 1u);
}

namespace {

// The slot's name lacks an "e", so the lookup ends in "unknown slot". No guard is set up here,
// which is what lets the failure abort.
void connectMisspelt() {
    Emitter list(nullptr, "videos");
    Receiver gui(nullptr, "main");
    QObject::connect(&list, "2number(int)", &gui, "1onNumbr(int)");
}

}  // namespace

// Outside any guard the test build stops at the first failed connection,
// after saying which on standard error.
TEST(ConnectDeathTest, AFailedConnectionAbortsTheTestBuild) {
    // In this style the child process starts the test program afresh and runs just this test, so
    // the result does not depend on threads already running in the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(connectMisspelt(),
                 "connect: cannot connect Emitter \"videos\" signal number\\(int\\) to Receiver "
                 "\"main\" slot onNumbr\\(int\\): unknown slot");
}

namespace {

// A class whose constructor misspells its own slot, as a window building
// itself might: making one is enough to be told.
class Misspelt : public QObject {
    Q_OBJECT
public:
    explicit Misspelt(Emitter* list) : QObject(nullptr, "misspelt") {
        // The QObject part and its name are complete before this body runs, so the message can
        // already name the class and the object.
        connect(list, "2number(int)", this, "1rowChosenn(int)");
    }
    void rowChosen(int) {}
};

// Lists the slot under its right name, so the failure comes from the doubled "n" in the
// constructor alone.
const QMetaObject* Misspelt::staticMetaObject() {
    static const QMetaObject meta(
        "Misspelt", QObject::staticMetaObject(),
        {QMetaObject::slot<"rowChosen(int)">(&Misspelt::rowChosen, QMetaData::Public)});
    return &meta;
}

}  // namespace

TEST(ConnectDeathTest, AMisspeltSlotInAConstructorIsCaughtByMakingTheObject) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Emitter list(nullptr, "list");
    // The pattern is a regular expression searched for anywhere in the output, so the start of the
    // line can be left out and the brackets are escaped.
    EXPECT_DEATH(Misspelt{&list}, "Misspelt \"misspelt\" slot rowChosenn\\(int\\): unknown slot");
}

namespace {

// The typed form: the compiler checks the member against the signal (see
// compile_fail/signal_checks.cpp), the run time that the signal is the
// sender's.
class Typed : public QObject {
public:
    std::vector<std::string> log;
    // These are plain member functions: the class has no table of its own, so a SLOT() text could
    // not find them, and a failure message calls the object a QObject.
    void number(int n) { log.push_back("number:" + std::to_string(n)); }
    void text(const QString& s) { log.push_back(std::string("text:") + s.latin1()); }
    void textByValue(QString s) { log.push_back(std::string("value:") + s.latin1()); }
    void object(QObject* o) { log.push_back(std::string("object:") + (o ? o->name() : "null")); }
    void nothing() { log.push_back("nothing"); }
};

}  // namespace

TEST(Connect, TypedFormReachesMemberFunctionsWithTheValue) {
    Emitter e;
    Typed t;
    ASSERT_TRUE(QObject::connect(&e, numberSignal, &t, &Typed::number));
    ASSERT_TRUE(QObject::connect(&e, textSignal, &t, &Typed::text));
    ASSERT_TRUE(QObject::connect(&e, textSignal, &t, &Typed::textByValue));
    ASSERT_TRUE(QObject::connect(&e, changedSignal, &t, &Typed::object));
    ASSERT_TRUE(QObject::connect(&e, numberSignal, &t, &Typed::nothing));  // takes less
    ASSERT_TRUE(QObject::connect(&e, QObject::destroyedSignal, &t, &Typed::nothing));
    QObject page(nullptr, "page");
    e.number(4);
    e.text("hi");
    e.changedTo(&page);
    // Receivers of one signal are called in the order they were connected: number() reaches
    // Typed::number before Typed::nothing, and text() the reference form before the one by value.
    EXPECT_EQ(t.log, (std::vector<std::string>{"number:4", "nothing", "text:hi", "value:hi",
                                               "object:page"}));
    // It shares the string form's bookkeeping: listed, disconnected by
    // signal, and gone with the receiver.
    EXPECT_EQ(e.connections().size(), 6u);
    // With a null member, everything that number(int) reaches in t is removed, here both
    // Typed::number and Typed::nothing.
    EXPECT_TRUE(QObject::disconnect(&e, SIGNAL(number(int)), &t, nullptr));
    t.log.clear();
    e.number(5);
    EXPECT_TRUE(t.log.empty());
    {
        Typed gone;
        ASSERT_TRUE(QObject::connect(&e, plainSignal, &gone, &Typed::nothing));
    }
    e.plain();
    // Six connections less the two for number(int) leave four. The one to gone ended with its
    // scope, so plain() above called nothing.
    EXPECT_EQ(e.connections().size(), 4u);
}

TEST(Connect, TypedFormRefusesASignalOfAnotherClass) {
    Receiver notAnEmitter(nullptr, "r");
    Typed t;
    phonetk::ExpectedConnectionFailures expected;
    // This compiles, because the constant does not say whose signal it is. The mismatch comes out
    // only when the sender's table is searched.
    EXPECT_FALSE(QObject::connect(&notAnEmitter, numberSignal, &t, &Typed::number));
    ASSERT_EQ(expected.lines().size(), 1u);
    EXPECT_EQ(expected.lines()[0],
              "connect: cannot connect Receiver \"r\" signal number(int) to QObject \"\" member "
              "function: unknown signal");
}

TEST(Connect, ConnectionsListWhatEachSignalReaches) {
    Emitter e;
    Emitter relay;
    Receiver r;
    Typed t;
    ASSERT_TRUE(QObject::connect(&e, "2number( int )", &r, "1onNumber(int)"));
    ASSERT_TRUE(QObject::connect(&e, "2number(int)", &relay, "2number(int)"));
    ASSERT_TRUE(QObject::connect(&e, plainSignal, &t, &Typed::nothing));
    const auto list = e.connections();
    ASSERT_EQ(list.size(), 3u);
    // The text is listed in its normalised form, though it was connected as "number( int )".
    EXPECT_EQ(list[0].signal, "number(int)");
    EXPECT_EQ(list[0].receiver, &r);
    EXPECT_EQ(list[0].member, "onNumber(int)");
    EXPECT_FALSE(list[0].memberIsSignal);
    EXPECT_EQ(list[1].receiver, &relay);
    EXPECT_EQ(list[1].member, "number(int)");
    EXPECT_TRUE(list[1].memberIsSignal);
    EXPECT_EQ(list[2].signal, "plain()");
    EXPECT_EQ(list[2].receiver, &t);
    // A member function pointer has no text to show, so the name stays empty and the receiver
    // alone identifies the connection.
    EXPECT_EQ(list[2].member, "");
    EXPECT_TRUE(r.connections().empty());  // only what its own signals reach
}

TEST(Connect, SlotMayTakeFewerArgumentsAndAccessRules) {
    Emitter e;
    DerivedReceiver r;
    // The signal gives an int that the slot does not take, and it is dropped. The reverse, a slot
    // wanting more than the signal gives, is refused.
    EXPECT_TRUE(QObject::connect(&e, "2number(int)", &r, "1onNothing()"));
    EXPECT_TRUE(QObject::connect(&e, "2plain()", &r, "1onProtected()"));
    e.number(3);
    e.plain();
    EXPECT_EQ(r.log, (std::vector<std::string>{"nothing", "protected"}));

    // A private slot is reachable from the object's own signals.
    class Self : public Receiver {
    public:
        // Emits the signal by hand while the object stays alive, so its log can still be read
        // afterwards.
        void fire() { destroyed(); }
    } self;
    // Sender and receiver are the same object, which is what lets the private slot through; with
    // another object's signal the same slot is refused.
    EXPECT_TRUE(QObject::connect(&self, "2destroyed()", &self, "1onPrivate()"));
    self.fire();
    EXPECT_EQ(self.log, std::vector<std::string>{"private"});
    // When self is destroyed its own slot is not called on the remains.
}

TEST(Connect, SignalToSignalAndOrderOfSlots) {
    Emitter a;
    Emitter b;
    Receiver r1;
    Receiver r2;
    ASSERT_TRUE(QObject::connect(&a, "2number(int)", &b, "2number(int)"));
    ASSERT_TRUE(QObject::connect(&b, "2number(int)", &r1, "1onNumber(int)"));
    ASSERT_TRUE(QObject::connect(&b, "2number(int)", &r2, "1onNumber(int)"));
    // The call goes from a through b's signal to both receivers.
    a.number(5);
    EXPECT_EQ(r1.log, std::vector<std::string>{"number:5"});
    EXPECT_EQ(r2.log, std::vector<std::string>{"number:5"});
    // Removes only what b's signal reaches in r1, so the next emission adds a line to r2 alone.
    EXPECT_TRUE(QObject::disconnect(&b, "2number(int)", &r1, nullptr));
    a.number(6);
    EXPECT_EQ(r1.log.size(), 1u);
    EXPECT_EQ(r2.log.size(), 2u);
}

TEST(Connect, DeletionDuringEmission) {
    Emitter e;
    auto* first = new Receiver;
    auto* second = new Receiver;
    // Becomes null when the object is destroyed, so the deletion can be checked without touching
    // the dead pointer.
    QPointer<QObject> secondAlive(second);
    ASSERT_TRUE(QObject::connect(&e, "2plain()", first, "1onNothing()"));
    ASSERT_TRUE(QObject::connect(&e, "2plain()", second, "1onNothing()"));
    first->toDelete = second;  // the first slot deletes the next receiver
    e.plain();
    EXPECT_TRUE(secondAlive.isNull());
    // The first slot ran once. The second receiver died before its turn, and the running emission
    // had to pass over it.
    EXPECT_EQ(first->log.size(), 1u);
    e.plain();  // the dead connection is gone
    EXPECT_EQ(first->log.size(), 2u);
    delete first;
    e.plain();  // no receivers left: nothing happens

    // A slot that deletes the sender ends the emission there.
    auto* sender = new Emitter;
    Receiver killer;
    Receiver after;
    // The slot deletes the object whose emission is calling it, so the emission must not use the
    // sender once the slot returns. The test itself does not delete it again.
    killer.toDelete = sender;
    ASSERT_TRUE(QObject::connect(sender, "2plain()", &killer, "1onNothing()"));
    ASSERT_TRUE(QObject::connect(sender, "2plain()", &after, "1onNothing()"));
    sender->plain();
    EXPECT_EQ(killer.log.size(), 1u);
    // Connected second and never reached, because the sender was gone after the first slot.
    EXPECT_TRUE(after.log.empty());
}

TEST(Connect, SenderIsKnownInsideTheSlot) {
    Emitter e(nullptr, "emitter");
    Receiver r;
    ASSERT_TRUE(QObject::connect(&e, "2plain()", &r, "1onNothing()"));
    e.plain();
    EXPECT_EQ(r.lastSender, &e);
    EXPECT_EQ(QObject::sender(), nullptr);
}

TEST(Ownership, ChildrenDieWithParentAndLeaveWhenDeleted) {
    auto* root = new QObject(nullptr, "root");
    auto* a = new QObject(root, "a");
    auto* b = new QObject(root, "b");
    // Hangs below a and not below root, so its end shows that deletion goes down more than one
    // level.
    auto* grandchild = new QObject(a, "c");
    QPointer<QObject> aliveA(a);
    QPointer<QObject> aliveB(b);
    QPointer<QObject> aliveC(grandchild);
    ASSERT_EQ(root->children().size(), 2u);
    delete b;
    EXPECT_TRUE(aliveB.isNull());
    // A deleted child leaves its parent's list by itself; had b stayed there, deleting root would
    // delete it a second time.
    ASSERT_EQ(root->children().size(), 1u);
    EXPECT_EQ(root->children().front(), a);
    delete root;
    EXPECT_TRUE(aliveA.isNull());
    EXPECT_TRUE(aliveC.isNull());
}

TEST(Ownership, DestroyedSignalReachesObservers) {
    auto* doomed = new QObject;
    Receiver watcher;
    ASSERT_TRUE(QObject::connect(doomed, "2destroyed()", &watcher, "1onNothing()"));
    // The signal goes out during destruction. The watcher is a separate object that lives on, so
    // its log can be read afterwards.
    delete doomed;
    EXPECT_EQ(watcher.log, std::vector<std::string>{"nothing"});
}

TEST(EventFilters, NewestFirstAndEatingStopsTheRest) {
    struct Filter : QObject {
        // Shared by the filters and not owned; it is declared before them in the test, so it
        // outlives them.
        std::vector<std::string>* log;
        std::string tag;
        bool eat;
        Filter(std::vector<std::string>* l, std::string t, bool e)
            : log(l), tag(std::move(t)), eat(e) {}
        // Logs its tag and returns the fixed answer: true eats the event and ends the round, false
        // lets the next filter see it.
        bool eventFilter(QObject*, QEvent*) override {
            log->push_back(tag);
            return eat;
        }
    };
    std::vector<std::string> log;
    QObject target;
    Filter passes(&log, "passes", false);
    Filter eats(&log, "eats", true);
    target.installEventFilter(&passes);
    QEvent e(QEvent::User);
    EXPECT_FALSE(target.runEventFilters(&target, &e));
    target.installEventFilter(&eats);
    // The filter installed last is asked first. It eats the event, so "passes" is not asked again
    // and the log holds two entries, not three.
    EXPECT_TRUE(target.runEventFilters(&target, &e));
    EXPECT_EQ(log, (std::vector<std::string>{"passes", "eats"}));
    {
        // Would eat the event if it were still called, but it is destroyed at the end of this
        // block while still installed on target.
        Filter gone(&log, "gone", true);
        target.installEventFilter(&gone);
    }
    log.clear();
    EXPECT_TRUE(target.runEventFilters(&target, &e));  // a deleted filter is skipped
    EXPECT_EQ(log, std::vector<std::string>{"eats"});
}
