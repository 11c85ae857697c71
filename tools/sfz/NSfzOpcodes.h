#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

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

using OpcodeSet = std::map<std::string, Setting>;   // by opcode name, as written (lower case)

// The opcodes in force for one region: its own over those of its <group>, <master>, <global>
// and <control>, in that order of precedence. The headers' sets are shared, unchanged, by
// every region below them, so a library of many regions under a large header holds that
// header once.
class Opcodes
{
public:
    using SharedSet = std::shared_ptr<const OpcodeSet>;
    using Visitor = std::function<void (const std::string& name, const Setting& setting)>;

    Opcodes() = default;
    // inherited: the sets of the region's group, master, global and control, nearest first;
    // any of them may be null.
    explicit Opcodes (const std::array<SharedSet, 4>& inherited);

    // [any] The setting that holds for name; null when no level gives it.
    const Setting* find (const std::string& name) const;

    // [any] Calls visit once for every opcode in force, in name order, with the setting that holds.
    void forEach (const Visitor& visit) const;

    // [any] allocates. Sets one of the region's own opcodes.
    void set (const std::string& name, Setting setting);

private:
    OpcodeSet own;
    std::array<SharedSet, 4> headers;
};
} // namespace sfz
