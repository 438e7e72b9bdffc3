#pragma once
// Shared cells: every value of the shared state is its own reference-counted
// object, either an atomic flag or a value behind its own mutex, so that a
// thread or hook can be handed one cell without the rest of the state.
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

namespace wempo {

// A mutex-guarded value. `lock()` hands out a guard that gives access to the
// value for as long as it lives; `get`/`set`/`with` take the lock briefly.
template <class T>
class Guarded {
public:
    class Locked {
    public:
        Locked(std::mutex& m, T& v) : lock_(m), value_(&v) {}
        T& operator*() const { return *value_; }
        T* operator->() const { return value_; }

    private:
        std::unique_lock<std::mutex> lock_;
        T* value_;
    };

    Guarded() = default;
    explicit Guarded(T value) : value_(std::move(value)) {}

    Locked lock() { return Locked(mutex_, value_); }

    T get() {
        std::lock_guard<std::mutex> g(mutex_);
        return value_;
    }

    void set(T value) {
        std::lock_guard<std::mutex> g(mutex_);
        value_ = std::move(value);
    }

    template <class F>
    decltype(auto) with(F&& f) {
        std::lock_guard<std::mutex> g(mutex_);
        return std::forward<F>(f)(value_);
    }

private:
    std::mutex mutex_;
    T value_{};
};

template <class T>
using Cell = std::shared_ptr<Guarded<T>>;

using Flag = std::shared_ptr<std::atomic<bool>>;

template <class T>
Cell<T> make_cell(T value) {
    return std::make_shared<Guarded<T>>(std::move(value));
}

inline Flag make_flag(bool value) { return std::make_shared<std::atomic<bool>>(value); }

}  // namespace wempo
