#pragma once

// One process-wide published pointer of type T, held by the registration that published it last.
// A registration that is replaced leaves the slot alone when it goes; the one still holding it
// clears it, so the slot never outlives the object that filled it. User-interface thread only.
namespace events {

template <class T>
class CPublication {
  public:
    CPublication() = default;
    ~CPublication() { Withdraw(); }
    CPublication(const CPublication&) = delete;
    CPublication& operator=(const CPublication&) = delete;

    // Makes value the published one, held by this registration, replacing any other's.
    void Publish(T* value) {
        s_holder = this;
        s_value = value;
    }

    // Clears the slot if this registration still holds it.
    void Withdraw() {
        if (s_holder != this) return;
        s_holder = nullptr;
        s_value = nullptr;
    }

    bool IsPublished() const { return s_holder == this; }

    // The value of the registration that holds the slot; null when none does.
    static T* Current() { return s_value; }

  private:
    static const CPublication* s_holder;
    static T* s_value;
};

}  // namespace events
