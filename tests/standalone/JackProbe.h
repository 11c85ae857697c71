#pragma once

// The test's own JACK client: two audio inputs, connected by the test to another client's
// outputs, that keep the loudest sample they have heard.
#include <jack/jack.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace standalonetest
{
class JackProbe
{
public:
    // A client of the server named serverName, running.
    explicit JackProbe (const std::string& serverName);
    ~JackProbe();

    JackProbe (const JackProbe&) = delete;
    JackProbe& operator= (const JackProbe&) = delete;

    // Why the client does not run; empty when it does.
    const std::string& problem() const { return why; }

    // The audio output ports of the client named clientName, in JACK's order.
    std::vector<std::string> outputPortsOf (const std::string& clientName) const;

    // Connects the output port source to input number input (0 or 1).
    bool listenTo (const std::string& source, size_t input);

    // The largest magnitude on either input since the last call.
    float takePeak() { return peak.exchange (0.0f); }

    // How many of the server's cycles the client has run.
    uint64_t cycles() const { return cyclesRun.load(); }

private:
    static int process (jack_nframes_t frames, void* probe);

    jack_client_t* client = nullptr;
    std::array<jack_port_t*, 2> inputs {};
    std::atomic<float> peak { 0.0f };
    std::atomic<uint64_t> cyclesRun { 0 };
    std::string why;
};
}
