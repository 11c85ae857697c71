#pragma once

#include <map>
#include <string>
#include <vector>

namespace sfz
{
// Where a piece of SFZ text comes from: the file as the library names it, and the line.
struct Origin
{
    std::string file;
    int line = 0;
};

struct Setting
{
    std::string value;
    Origin origin;
};

// One region with every opcode in force for it: its own over those of its <group>, <master>,
// <global> and <control>, in that order of precedence.
struct Region
{
    Origin origin;                              // the line of its <region> header
    std::map<std::string, Setting> opcodes;     // by opcode name, as written (lower case)
};

struct Document
{
    std::vector<Region> regions;
    std::vector<std::string> warnings;          // what was skipped or allowed, one line each
    std::string error;                          // why the text was refused; regions are then empty
};
} // namespace sfz
