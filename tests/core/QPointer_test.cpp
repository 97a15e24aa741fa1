/*
 * Checks that a guarded pointer reads null once its object is destroyed, however that comes about:
 * a plain delete, the end of a scope, a parent's destruction, a deferred deletion run by the event
 * loop, or an object deleting itself. The guards outlive the objects they watch, because they are
 * read again afterwards.
 */
#include "QPointer.h"

#include <gtest/gtest.h>

#include <vector>

#include "QEventLoop.h"
#include "QObject.h"

namespace {

// Records, while it is being destroyed, what a guarded pointer to another
// object reads.
class Watcher : public QObject {
public:
    using QObject::QObject;
    ~Watcher() override {
        // A destructor body runs before the members are destroyed, so the guard can still be read
        // here.
        if (seen) *seen = watched.isNull() ? "null" : "live";
    }
    QPointer<QObject> watched;
    // Points at a variable of the test, since the answer is read after this object is gone.
    const char** seen = nullptr;
};

}  // namespace

TEST(QPointer, ReadsNullOnceTheObjectIsDeletedAndEveryCopyWithIt) {
    auto* object = new QObject(nullptr, "object");
    QPointer<QObject> p(object);
    QPointer<QObject> copy = p;
    QPointer<QObject> assigned;
    assigned = object;
    for (const QPointer<QObject>* q : {&p, &copy, &assigned}) {
        EXPECT_EQ(q->get(), object);
        EXPECT_EQ(static_cast<QObject*>(*q), object);  // the implicit conversion
        EXPECT_STREQ((*q)->name(), "object");
        EXPECT_EQ(&**q, object);
        EXPECT_TRUE(static_cast<bool>(*q));
        EXPECT_FALSE(q->isNull());
    }
    delete object;
    for (const QPointer<QObject>* q : {&p, &copy, &assigned}) {
        EXPECT_EQ(q->get(), nullptr);
        EXPECT_EQ(static_cast<QObject*>(*q), nullptr);
        EXPECT_FALSE(static_cast<bool>(*q));
        EXPECT_TRUE(q->isNull());
    }
}

TEST(QPointer, NullClearedAndReassigned) {
    QPointer<QObject> none;
    EXPECT_TRUE(none.isNull());
    QPointer<QObject> fromNull(nullptr);
    EXPECT_TRUE(fromNull.isNull());

    QObject a;
    QObject b;
    QPointer<QObject> p(&a);
    p.clear();
    EXPECT_TRUE(p.isNull());
    p = &b;
    EXPECT_EQ(p.get(), &b);
    // Watching another object forgets the first one's fate.
    {
        QObject c;
        // Moves the guard from b to c, which dies at the closing brace while p lives on.
        p = &c;
    }
    EXPECT_TRUE(p.isNull());
    p = &a;
    EXPECT_EQ(p.get(), &a);
}

TEST(QPointer, ToAChildGoesNullWithTheParentBeforeTheChildDies) {
    auto* parent = new QObject;
    auto* child = new Watcher(parent);
    auto* grandchild = new QObject(child);
    const char* seen = "not destroyed";
    child->watched = parent;
    child->seen = &seen;
    QPointer<Watcher> toChild(child);
    QPointer<QObject> toGrandchild(grandchild);
    delete parent;
    EXPECT_TRUE(toChild.isNull());
    EXPECT_TRUE(toGrandchild.isNull());
    // The parent reads null to its children from the start of its destruction.
    EXPECT_STREQ(seen, "null");
}

TEST(QPointer, DeleteLaterGoesNullWhenTheLoopTurns) {
    QPointer<QObject> p(new QObject);
    std::vector<bool> nullAt;
    // Nothing posted runs until exec(). The inner call is posted after deleteLater(), so it sees
    // the deletion done, giving false and then true.
    QEventLoop::postCall([&] {
        p->deleteLater();
        nullAt.push_back(p.isNull());  // asked, not done yet
        QEventLoop::postCall([&] {
            nullAt.push_back(p.isNull());
            QEventLoop::quit(0);
        });
    });
    QEventLoop::exec();
    EXPECT_EQ(nullAt, (std::vector<bool>{false, true}));
    EXPECT_TRUE(p.isNull());
}

TEST(QPointer, GuardsThisAcrossACallThatDeletesIt) {
    struct SelfDeleting : QObject {
        bool run(bool deleteSelf) {
            // The guard is a local, not a member, so it survives the delete; after that line no
            // member may be touched.
            const QPointer<SelfDeleting> self(this);
            if (deleteSelf) delete this;
            return !self.isNull();
        }
    };
    SelfDeleting kept;
    EXPECT_TRUE(kept.run(false));
    // Must come from new, because run(true) deletes it.
    EXPECT_FALSE((new SelfDeleting)->run(true));
}
