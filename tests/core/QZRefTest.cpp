#include "core/QZRef.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// A counted object that records its own destruction, so a test sees every reference the handle
// takes, hands over and gives back.
class Counted {
public:
    explicit Counted(bool* destroyed) : m_destroyed(destroyed) {}
    virtual ~Counted() { *m_destroyed = true; }
    void AddRef() { ++m_refCount; }
    void Release() {
        if (--m_refCount == 0) delete this;
    }
    int GetRefCount() const { return m_refCount; }

private:
    bool* m_destroyed;
    int m_refCount = 1;
};

class Derived final : public Counted {
public:
    using Counted::Counted;
};

}  // namespace

TEST(QZRefTest, CopiesMovesAndConversionsKeepTheCountExact) {
    bool destroyed = false;
    QZRef<Derived> made = QZRef<Derived>::Make(&destroyed);
    EXPECT_EQ(made->GetRefCount(), 1);
    {
        QZRef<Derived> copy = made;
        QZRef<Counted> base = copy;  // a new reference, on the base
        EXPECT_EQ(made->GetRefCount(), 3);
        EXPECT_TRUE(base == made.Get());
        QZRef<Counted> moved = std::move(copy);  // hands over, takes none
        EXPECT_FALSE(copy);
        EXPECT_EQ(made->GetRefCount(), 3);
        EXPECT_TRUE(moved == base);
    }
    EXPECT_EQ(made->GetRefCount(), 1);

    Derived* raw = made.Get();
    QZRef<Derived> taken(raw);  // takes a reference of its own
    EXPECT_EQ(raw->GetRefCount(), 2);
    Derived* detached = made.Detach();  // the caller now holds the born reference
    EXPECT_FALSE(made);
    EXPECT_TRUE(made == nullptr);
    EXPECT_EQ(detached->GetRefCount(), 2);
    QZRef<Derived> adopted = QZRef<Derived>::Adopt(detached);
    EXPECT_EQ(detached->GetRefCount(), 2);

    adopted.Reset();
    EXPECT_FALSE(destroyed);
    taken = nullptr;
    EXPECT_TRUE(destroyed);
}
