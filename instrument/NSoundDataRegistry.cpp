#include "instrument/NSoundDataRegistry.h"

NSoundDataRegistry::Session::Session (NSoundDataRegistry& target)
    : registry (target)
{
    registry.reset (true);
}

NSoundDataRegistry::Session::~Session()
{
    registry.reset (false);
}

template <class Sample>
NSoundDataRegistry::Data<Sample> NSoundDataRegistry::find (const NSoundDataKey& key) const
{
    if (! sharing)
        return {};
    const auto& found = std::get<Entries<Sample>> (entries);
    const auto entry = found.find (key);
    return entry != found.end() ? entry->second.lock() : nullptr;
}

template <class Sample>
void NSoundDataRegistry::publish (const NSoundDataKey& key, const Data<Sample>& data)
{
    if (sharing)
        std::get<Entries<Sample>> (entries).insert_or_assign (key, data);
}

void NSoundDataRegistry::reset (bool openSharing)
{
    sharing = openSharing;
    std::get<Entries<int16_t>> (entries).clear();
    std::get<Entries<float>> (entries).clear();
}

template NSoundDataRegistry::Data<int16_t> NSoundDataRegistry::find<int16_t> (const NSoundDataKey&) const;
template NSoundDataRegistry::Data<float> NSoundDataRegistry::find<float> (const NSoundDataKey&) const;
template void NSoundDataRegistry::publish<int16_t> (const NSoundDataKey&, const Data<int16_t>&);
template void NSoundDataRegistry::publish<float> (const NSoundDataKey&, const Data<float>&);
