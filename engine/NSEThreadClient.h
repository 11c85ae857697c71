#pragma once

// What the process-wide streaming thread serves: every registered engine.
class NSEThreadClient
{
public:
    virtual ~NSEThreadClient() = default;

    // Streaming thread: refill whatever stream buffers the client's voices asked for.
    virtual void serviceStreams() = 0;
};
