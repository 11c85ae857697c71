/*
 * Keeps sound data findable by key while a Session exists, in separate maps for 16-bit and float
 * samples. Both ends of a Session go through reset, which sets the sharing flag and empties both
 * maps, so sessions must not overlap on one registry.
 */
#include "instrument/NWholeSoundRegistry.h"

NWholeSoundRegistry::Session::Session (NWholeSoundRegistry& target)
    : registry (target)
{
    registry.reset (true);
}

NWholeSoundRegistry::Session::~Session()
{
    registry.reset (false);
}

template <class Sample>
NWholeSoundRegistry::Data<Sample> NWholeSoundRegistry::find (const NWholeSoundKey& key) const
{
    if (! sharing)
        return {};
    const auto& found = std::get<Entries<Sample>> (entries);
    const auto entry = found.find (key);
    // An entry whose data has been freed stays in the map; lock then returns null, the same answer
    // as for an unknown key.
    return entry != found.end() ? entry->second.lock() : nullptr;
}

template <class Sample>
void NWholeSoundRegistry::publish (const NWholeSoundKey& key, const Data<Sample>& data)
{
    if (sharing)
        std::get<Entries<Sample>> (entries).insert_or_assign (key, data);
}

void NWholeSoundRegistry::reset (bool openSharing)
{
    sharing = openSharing;
    std::get<Entries<int16_t>> (entries).clear();
    std::get<Entries<float>> (entries).clear();
}

// The templates are defined in this source file, so other files can link only to the sample types
// instantiated here.
template NWholeSoundRegistry::Data<int16_t> NWholeSoundRegistry::find<int16_t> (const NWholeSoundKey&) const;
template NWholeSoundRegistry::Data<float> NWholeSoundRegistry::find<float> (const NWholeSoundKey&) const;
template void NWholeSoundRegistry::publish<int16_t> (const NWholeSoundKey&, const Data<int16_t>&);
template void NWholeSoundRegistry::publish<float> (const NWholeSoundKey&, const Data<float>&);
