#pragma once

// A JACK server of the test's own: jackd with its dummy driver (no sound card, the clock of
// the machine), under a name of its own so that neither parallel tests nor the user's server
// meet it. Stopped when this ends, whatever the test did.
#include <string>
#include <sys/types.h>

namespace standalonetest
{
class JackDummyServer
{
public:
    // Starts the server, its output in logFile, and waits (bounded) until it takes clients.
    explicit JackDummyServer (const std::string& logFile);
    ~JackDummyServer();

    JackDummyServer (const JackDummyServer&) = delete;
    JackDummyServer& operator= (const JackDummyServer&) = delete;

    // Why the server does not serve (jackd missing, exited, never ready), with its output;
    // empty when it takes clients.
    const std::string& problem() const { return why; }

    // The name clients reach it by (JACK_DEFAULT_SERVER, or JackServerName).
    const std::string& name() const { return serverName; }

private:
    bool takesClients() const;
    std::string output() const;

    std::string serverName;
    std::string log;
    std::string why;
    pid_t pid = -1;
};
}
