#pragma once

#include <atomic>
#include <thread>

// The thread inside the engine's render, if any. A poster that is that thread must not wait
// for the render to take its events; and the Debug build checks the thread tags where the
// threads come in with it: no [audio] entry point while another thread renders, no
// [message] one from inside a render. An atomic thread id: no lock, no allocation.
class NRenderingThread
{
public:
    // [audio] The calling thread renders for the life of the scope.
    class Scope
    {
    public:
        // [audio]
        explicit Scope (NRenderingThread& marked) : thread (marked) { thread.rendering.store (std::this_thread::get_id()); }
        ~Scope() { thread.rendering.store (std::thread::id()); }   // [audio]
        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;

    private:
        NRenderingThread& thread;
    };

    // [any]
    bool isThisThread() const { return rendering.load() == std::this_thread::get_id(); }
    bool isAnyThread() const { return rendering.load() != std::thread::id(); }
    bool isAnotherThread() const
    {
        const std::thread::id renderer = rendering.load();
        return renderer != std::thread::id() && renderer != std::this_thread::get_id();
    }

private:
    std::atomic<std::thread::id> rendering {};
};
