#include "JackProbe.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace standalonetest
{
JackProbe::JackProbe (const std::string& serverName)
{
    jack_status_t status {};
    client = jack_client_open ("nsp-test-probe", static_cast<jack_options_t> (JackNoStartServer | JackServerName), &status,
                               serverName.c_str());
    if (client == nullptr)
    {
        why = "no client of the JACK server " + serverName + " (status " + std::to_string (status) + ")";
        return;
    }
    for (size_t i = 0; i < inputs.size(); ++i)
        inputs[i] = jack_port_register (client, ("in_" + std::to_string (i + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                        JackPortIsInput, 0);
    if (inputs[0] == nullptr || inputs[1] == nullptr)
        why = "the probe's input ports were refused";
    else if (jack_set_process_callback (client, process, this) != 0 || jack_activate (client) != 0)
        why = "the probe could not be activated";
}

JackProbe::~JackProbe()
{
    if (client != nullptr)
        jack_client_close (client);
}

std::vector<std::string> JackProbe::outputPortsOf (const std::string& clientName) const
{
    std::vector<std::string> names;
    if (client == nullptr)
        return names;
    const std::unique_ptr<const char*, decltype (&jack_free)> ports (
        jack_get_ports (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput), &jack_free);
    const std::string prefix = clientName + ":";
    for (const char** port = ports.get(); port != nullptr && *port != nullptr; ++port)
        if (std::string (*port).starts_with (prefix))
            names.emplace_back (*port);
    return names;
}

bool JackProbe::listenTo (const std::string& source, size_t input)
{
    return client != nullptr && input < inputs.size() && jack_connect (client, source.c_str(), jack_port_name (inputs[input])) == 0;
}

// JACK's process thread: looks at the inputs only, allocating nothing.
int JackProbe::process (jack_nframes_t frames, void* probe)
{
    auto& self = *static_cast<JackProbe*> (probe);
    float loudest = 0.0f;
    for (jack_port_t* input : self.inputs)
    {
        const auto* samples = static_cast<const jack_default_audio_sample_t*> (jack_port_get_buffer (input, frames));
        for (jack_nframes_t i = 0; i < frames; ++i)
            loudest = std::max (loudest, std::fabs (samples[i]));
    }
    float heard = self.peak.load();
    while (loudest > heard && ! self.peak.compare_exchange_weak (heard, loudest))
    {
    }
    self.cyclesRun.fetch_add (1);
    return 0;
}
}
