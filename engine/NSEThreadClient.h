#pragma once

// What the process-wide streaming thread serves: every registered engine.
class NSEThreadClient
{
public:
    virtual ~NSEThreadClient() = default;

    // [streaming; allocates, locks, reads disk] Under the streaming thread's clients lock:
    // refill whatever stream buffers the client's voices asked for.
    virtual void serviceStreams() = 0;
};
