#pragma once

class NSEThreadClient;

// The one streaming thread of the process, shared by every engine. The first registered
// client starts it, the last one to leave stops and joins it; a later first client starts
// it again. The thread sleeps on a counting semaphore (maximum 999) and, for every
// release, calls serviceStreams on every registered client in registration order.
class NStreamingThread
{
public:
    // [any; allocates, locks] May start the thread. True when this was the first client.
    static bool registerClient (NSEThreadClient& client);

    // [any; locks] Not from the streaming thread: blocks until a running service pass ends
    // and, for the last client, until the thread has finished. After it returns the client
    // is never called again.
    static void unregisterClient (NSEThreadClient& client);

    // [any] The audio thread included; no lock. Asks for one service pass; false when the
    // semaphore is at its maximum count (the request stays unserved).
    static bool requestService();

    // [any; locks] Whether the thread runs, and how many clients it serves (which waits
    // for a running service pass).
    static bool isRunning();
    static int clientCount();
};
