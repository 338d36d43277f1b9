#pragma once

#include <utility>

namespace automation {

// Holds one reference to a reference-counted object and gives it back on every way out.
template <typename T>
class RefPtr {
  public:
    RefPtr() = default;
    // Takes a new reference of its own.
    explicit RefPtr(T* object) : m_object(object) {
        if (m_object) m_object->AddRef();
    }
    // Takes over the reference the caller holds (a freshly made object's first one).
    static RefPtr Adopt(T* object) {
        RefPtr adopted;
        adopted.m_object = object;
        return adopted;
    }
    RefPtr(const RefPtr& other) : RefPtr(other.m_object) {}
    RefPtr(RefPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    RefPtr& operator=(RefPtr other) noexcept {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~RefPtr() {
        if (m_object) m_object->Release();
    }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

  private:
    T* m_object = nullptr;
};

}  // namespace automation
