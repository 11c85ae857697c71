#pragma once

#include <atomic>

// Relaxed atomic access to one field of a plain settings record. The records are stored
// byte for byte, so their fields stay plain; a field that one thread writes while another
// reads it goes through these two.

// [any] The audio thread included.
template <class T>
T loadField (const T& field)
{
    static_assert (std::atomic_ref<T>::required_alignment <= alignof (T));
    return std::atomic_ref<T> (const_cast<T&> (field)).load (std::memory_order_relaxed);
}

// [any]
template <class T, class V>
void storeField (T& field, V value)
{
    static_assert (std::atomic_ref<T>::required_alignment <= alignof (T));
    std::atomic_ref<T> (field).store (static_cast<T> (value), std::memory_order_relaxed);
}
