#pragma once

#include <string>

// Names the instances of a parameterised test after the `name` of their case, so a
// failure reads as the case it is.
struct CaseName
{
    template <class Info>
    std::string operator() (const Info& info) const
    {
        return info.param.name;
    }
};
