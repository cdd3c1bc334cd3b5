#pragma once
// An owning handle for one reference of a QZAnimation (or a subclass): copies add a reference,
// destruction releases it. Make creates an animation and adopts the reference it is born with.
#include <utility>

template <class T>
class QZAnimationRef {
public:
    QZAnimationRef() = default;
    QZAnimationRef(const QZAnimationRef& other) : m_animation(other.m_animation) {
        if (m_animation) m_animation->AddRef();
    }
    QZAnimationRef(QZAnimationRef&& other) noexcept
        : m_animation(std::exchange(other.m_animation, nullptr)) {}
    ~QZAnimationRef() { Reset(); }
    QZAnimationRef& operator=(QZAnimationRef other) noexcept {
        std::swap(m_animation, other.m_animation);
        return *this;
    }

    // Takes over a reference the caller holds.
    static QZAnimationRef Adopt(T* animation) {
        QZAnimationRef ref;
        ref.m_animation = animation;
        return ref;
    }
    template <class... Args>
    static QZAnimationRef Make(Args&&... args) {
        return Adopt(new T(std::forward<Args>(args)...));
    }

    void Reset() {
        if (m_animation) std::exchange(m_animation, nullptr)->Release();
    }
    // Gives the reference up to the caller.
    T* Detach() { return std::exchange(m_animation, nullptr); }

    T* get() const { return m_animation; }
    T* operator->() const { return m_animation; }
    T& operator*() const { return *m_animation; }
    explicit operator bool() const { return m_animation != nullptr; }

private:
    T* m_animation = nullptr;
};
