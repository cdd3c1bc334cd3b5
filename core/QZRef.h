#pragma once
// QZRef: holds one reference on an intrusively counted object (anything with AddRef and Release:
// XML nodes, views, animations) and releases it when it goes, so an object taken while walking a
// tree, being built or remembered by a window cannot leak on an early return or dangle after a
// handler released it. Not synchronised: the counts it touches belong to one thread.
#include <concepts>
#include <cstddef>
#include <utility>

template <class T>
class QZRef {
public:
    QZRef() noexcept = default;
    QZRef(std::nullptr_t) noexcept {}
    // Takes a new reference on object (null allowed).
    explicit QZRef(T* object) noexcept : m_object(object) {
        if (m_object != nullptr) m_object->AddRef();
    }
    // Takes over a reference the caller already holds, such as the one an object is born with.
    static QZRef Adopt(T* object) noexcept {
        QZRef ref;
        ref.m_object = object;
        return ref;
    }
    // Creates an object and adopts the reference it is born with.
    template <class... Args>
    static QZRef Make(Args&&... args) {
        return Adopt(new T(std::forward<Args>(args)...));
    }

    QZRef(const QZRef& other) noexcept : QZRef(other.m_object) {}
    QZRef(QZRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    // A handle on a derived class converts to one on its base.
    template <class U>
    requires std::convertible_to<U*, T*> QZRef(const QZRef<U>& other)
    noexcept : QZRef(other.Get()) {}
    template <class U>
    requires std::convertible_to<U*, T*> QZRef(QZRef<U>&& other)
    noexcept : m_object(other.Detach()) {}
    QZRef& operator=(QZRef other) noexcept {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~QZRef() { Reset(); }

    // Lets go of the reference (the object may be destroyed here).
    void Reset() noexcept {
        if (m_object != nullptr) std::exchange(m_object, nullptr)->Release();
    }
    // Gives the reference up to the caller, who must release it.
    [[nodiscard]] T* Detach() noexcept { return std::exchange(m_object, nullptr); }

    T* Get() const noexcept { return m_object; }
    T* operator->() const noexcept { return m_object; }
    T& operator*() const noexcept { return *m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }

    friend bool operator==(const QZRef& ref, const T* object) noexcept { return ref.m_object == object; }
    friend bool operator==(const QZRef& ref, const QZRef& other) noexcept = default;

private:
    T* m_object = nullptr;
};
