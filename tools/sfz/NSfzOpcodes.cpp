/*
 * Resolves a region's opcodes over five sorted sets: its own, then the four inherited header sets,
 * nearest first. Looking up one name and visiting all of them follow the same order, so both give
 * the same setting for a name. Writes go to the region's own set; the shared header sets are only
 * read.
 */
#include "NSfzOpcodes.h"

namespace sfz
{
Opcodes::Opcodes (const std::array<SharedSet, 4>& inherited) : headers (inherited)
{
}

const Setting* Opcodes::find (const std::string& name) const
{
    if (const auto found = own.find (name); found != own.end())
        return &found->second;
    for (const auto& set : headers)
        if (set != nullptr)
            if (const auto found = set->find (name); found != set->end())
                return &found->second;
    return nullptr;
}

void Opcodes::forEach (const Visitor& visit) const
{
    // A merge of the five sorted sets, nearest first: on a name given by several, the
    // nearest is visited and the others passed over.
    static const OpcodeSet noSet;
    std::array<const OpcodeSet*, 5> sets { &own };
    for (size_t i = 0; i < headers.size(); ++i)
        sets[i + 1] = headers[i] != nullptr ? headers[i].get() : &noSet;
    std::array<OpcodeSet::const_iterator, 5> at;
    for (size_t i = 0; i < sets.size(); ++i)
        at[i] = sets[i]->begin();
    for (;;)
    {
        // The count of sets stands for "none found yet". The strict < below keeps the nearer set
        // when two stand at the same name.
        size_t nearest = sets.size();
        for (size_t i = 0; i < sets.size(); ++i)
            if (at[i] != sets[i]->end() && (nearest == sets.size() || at[i]->first < at[nearest]->first))
                nearest = i;
        if (nearest == sets.size())
            return;
        const auto& [name, setting] = *at[nearest];
        visit (name, setting);
        for (size_t i = nearest + 1; i < sets.size(); ++i)
            if (at[i] != sets[i]->end() && at[i]->first == name)
                ++at[i];
        ++at[nearest];
    }
}

void Opcodes::set (const std::string& name, Setting setting)
{
    own[name] = std::move (setting);
}
} // namespace sfz
