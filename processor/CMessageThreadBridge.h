#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// Lets a worker thread have work done on the message thread, and wait for its answer when
// it needs one, while its owner's shutdown can release every waiting worker at once. The
// message thread's dialogs are asynchronous, so a worker waits for an answer that a dialog
// gives later, not for the posted call to return. Work posted or answered after the
// shutdown never runs, so it may use the owner freely.
class CMessageThreadBridge
{
public:
    // Handed to the work; the work, or a callback it starts, answers once.
    class Reply
    {
    public:
        // [any; locks]
        void answer (juce::String text);

    private:
        friend class CMessageThreadBridge;
        std::mutex lock;
        std::optional<juce::String> text;
        juce::WaitableEvent done { true };
    };

    CMessageThreadBridge();    // [any; allocates]
    ~CMessageThreadBridge();   // [any; locks] shuts down first

    // [loader; allocates, locks] Never the message thread, which would wait for itself:
    // runs work on the message thread and waits until it has been answered. None when the
    // bridge was shut down first. Work must not use the bridge itself.
    std::optional<juce::String> ask (std::function<void (std::shared_ptr<Reply>)> work);

    // [any; allocates, locks] Runs work on the message thread some time later, unless the
    // bridge has been shut down by then; waits only while a work runs there. Work must not
    // use the bridge itself.
    void post (std::function<void()> work);

    // [any; locks] Waits for a work that is running on the message thread to return.
    // Releases every waiting worker; work not yet run never runs.
    void shutDown();

private:
    struct Shared
    {
        std::mutex lock;   // held while work runs, so shutDown waits for it
        bool closed = false;
        std::vector<std::shared_ptr<Reply>> waiting;
    };

    // Posts work; false when the bridge is closed or there is no message thread.
    bool dispatch (std::function<void()> work);

    const std::shared_ptr<Shared> shared;
};
