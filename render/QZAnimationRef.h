#pragma once
// An owning handle for one reference of a QZAnimation (or a subclass): copies add a reference,
// destruction releases it. Make creates an animation and adopts the reference it is born with.
#include <utility>

template <class T>
class QZAnimationRef {
public:
    QZAnimationRef() = default;
    QZAnimationRef(const QZAnimationRef& other) : animation_(other.animation_) {
        if (animation_) animation_->AddRef();
    }
    QZAnimationRef(QZAnimationRef&& other) noexcept : animation_(std::exchange(other.animation_, nullptr)) {}
    ~QZAnimationRef() { Reset(); }
    QZAnimationRef& operator=(QZAnimationRef other) noexcept {
        std::swap(animation_, other.animation_);
        return *this;
    }

    // Takes over a reference the caller holds.
    static QZAnimationRef Adopt(T* animation) {
        QZAnimationRef ref;
        ref.animation_ = animation;
        return ref;
    }
    template <class... Args>
    static QZAnimationRef Make(Args&&... args) {
        return Adopt(new T(std::forward<Args>(args)...));
    }

    void Reset() {
        if (animation_) std::exchange(animation_, nullptr)->Release();
    }
    // Gives the reference up to the caller.
    T* Detach() { return std::exchange(animation_, nullptr); }

    T* get() const { return animation_; }
    T* operator->() const { return animation_; }
    T& operator*() const { return *animation_; }
    explicit operator bool() const { return animation_ != nullptr; }

private:
    T* animation_ = nullptr;
};
