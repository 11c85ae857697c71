#pragma once

#include "NSfzOpcodes.h"

#include <string>
#include <vector>

namespace sfz
{
// One region, with every opcode in force for it.
struct Region
{
    Origin origin;      // the line of its <region> header
    Opcodes opcodes;
};

struct Document
{
    std::vector<Region> regions;
    std::vector<std::string> warnings;          // what was skipped or allowed, one line each
    std::string error;                          // why the text was refused; regions are then empty
};
} // namespace sfz
