#include "InstrumentReport.h"

#include "engine/NInstrument.h"
#include "instrument/NGroup.h"
#include "instrument/NInstrumentSettings.h"
#include "instrument/NZone.h"

#include <cstdio>
#include <span>
#include <unordered_set>
#include <vector>

namespace
{
// The name a value has on the player panel, or the number when it has none.
std::string nameOf (int32_t value, std::span<const char* const> names)
{
    return value >= 0 && static_cast<size_t> (value) < names.size() ? names[static_cast<size_t> (value)] : std::to_string (value);
}

// Lines in the order first given, each once.
struct UniqueLines
{
    void add (std::string line)
    {
        if (seen.insert (line).second)
            lines.push_back (std::move (line));
    }

    std::vector<std::string> lines;
    std::unordered_set<std::string> seen;
};

const char* onOff (int32_t flag)
{
    return flag != 0 ? "on" : "off";
}

std::string colour (uint32_t argb)
{
    char text[16];
    std::snprintf (text, sizeof (text), "#%08x", argb);
    return text;
}

std::string loopOf (const NZoneSettings& s)
{
    if (s.loopMode == NLoopMode::noLoop)
        return "no loop";
    if (s.loopMode == NLoopMode::oneShot)
        return "one-shot";
    return "loop " + std::to_string (s.loopStart) + ".." + std::to_string (s.loopEnd)
         + (s.loopMode == NLoopMode::forwardLoop ? "" : " (mode " + std::to_string (s.loopMode) + ")");
}

// A sizing value as the engine uses it, and what the file asks for when that differs.
std::string usedOf (int32_t used, int32_t stored)
{
    return std::to_string (used) + (used == stored ? "" : " (the file asks for " + std::to_string (stored) + ")");
}

void printSettings (std::ostream& out, const NInstrumentSettings& s)
{
    out << "Settings:\n"
        << "  voices " << usedOf (usableVoiceCount (s), s.voiceCount) << ", stream buffer "
        << usedOf (usableStreamBufferFrames (s), s.streamBufferFrames) << " frames, "
        << (s.sixteenBitSamples != 0 ? "16-bit" : "float") << " samples, disk streaming " << onOff (s.diskStreaming) << "\n"
        << "  interpolation " << nameOf (s.interpolation, NInterpolationMode::names) << ", velocity curve "
        << nameOf (s.velocityCurve, NVelocityCurve::names) << ", velocity range " << s.velocityRangeLow << ".."
        << s.velocityRangeHigh << " dB\n"
        << "  voice mode " << nameOf (s.voiceMode, NVoiceMode::names) << ", glide " << s.glideTime << " ms\n"
        << "  volume " << s.volume << " dB, pan " << s.pan << ", reverb " << s.reverbAmount << ", clip output "
        << onOff (s.clipOutput) << "\n"
        << "  LFO " << nameOf (s.lfoShape, NLfoShape::names) << " to " << nameOf (s.lfoTarget, NLfoTarget::names) << " from "
        << nameOf (s.modSource, NModSource::names) << ", rate " << s.lfoRate << " Hz, depth " << s.lfoDepth << "\n"
        << "  filter " << nameOf (s.filterType, NFilterType::names) << ", cutoff " << s.filterCutoff << "\n"
        << "  colour " << colour (s.instrumentColour) << "\n";
}

void printGroupSettings (std::ostream& out, const NGroupSettings& s)
{
    out << "  select " << nameOf (s.selectMode, NSelectMode::names) << ": channel " << s.selectChannel << ", note " << s.selectNote
        << ", controller " << s.selectController << " (" << s.selectValueLow << ".." << s.selectValueHigh << "), program "
        << s.selectProgram << "\n"
        << "  layers " << nameOf (s.layerMode, NLayerMode::names) << ", keys " << s.keyLow << ".." << s.keyHigh << ", velocities "
        << s.velocityLow << ".." << s.velocityHigh << "\n"
        << "  volume " << s.groupVolume << " dB, pan " << s.groupPan << ", transpose " << s.groupTranspose
        << ", output " << s.outputPair + 1 << ", disabled " << onOff (s.groupDisabled) << "\n"
        << "  scales: attack " << s.attackScale << ", decay " << s.decayScale << ", sustain " << s.sustainScale
        << ", release " << s.releaseScale << "; release trigger " << onOff (s.releaseTrigger) << " (decay "
        << s.releaseTriggerDecay << " ms)\n";
}

void printZone (std::ostream& out, int number, const NZoneReadReport& report)
{
    out << "  Zone " << number << ": \"" << report.sampleReference << "\" -> " << (report.embedded ? "embedded, " : "")
        << report.path << ", " << (report.zone != nullptr ? "loaded" : report.unreadable.empty() ? "missing" : "unreadable: " + report.unreadable)
        << "\n";
    if (report.zone == nullptr)
        return;
    const NZoneSettings& s = report.zone->settings;
    out << "    keys " << s.keyLow << ".." << s.keyHigh << ", velocities " << s.velocityLow << ".." << s.velocityHigh
        << ", root key " << s.rootKey << ", " << loopOf (s) << "\n";
}
} // namespace

void printInstrumentReport (std::ostream& out, const NInstrument& instrument, int32_t version, bool samplesEmbedded,
                            const std::vector<NZoneReadReport>& zones)
{
    out << "Name: " << instrument.name << "\n"
        << "Vendor: " << instrument.vendor << "\n"
        << "Description: " << instrument.description << "\n"
        << "Version: " << version << "\n"
        << "Samples: " << (samplesEmbedded ? "embedded" : "external files") << "\n"
        << "Panel image: " << instrument.panelImage.size() << " bytes\n"
        << "Layout: " << instrument.layoutXml.size() << " bytes\n";
    printSettings (out, instrument.settings);

    // Each group's zones and each list's lines are gathered in one pass over the zones:
    // a search of all of them for every group or line grew with the square of the zones.
    const int groupCount = instrument.groupCount();
    std::vector<std::vector<const NZoneReadReport*>> zonesOfGroup (static_cast<size_t> (groupCount));
    for (const auto& zone : zones)
        if (zone.groupIndex >= 0 && zone.groupIndex < groupCount)
            zonesOfGroup[static_cast<size_t> (zone.groupIndex)].push_back (&zone);

    out << "Groups: " << groupCount << "\n";
    const int current = instrument.currentGroupIndex();
    for (int g = 0; g < groupCount; ++g)
    {
        const NGroup& group = *instrument.groupAt (g);
        out << "Group " << g + 1 << ": \"" << group.name << "\"" << (instrument.isGroupActive (&group) ? ", active" : "")
            << (current == g ? ", current" : "") << "\n";
        printGroupSettings (out, group.settings);
        int number = 0;
        for (const NZoneReadReport* zone : zonesOfGroup[static_cast<size_t> (g)])
            printZone (out, ++number, *zone);
    }

    UniqueLines missing, unreadable;
    for (const auto& zone : zones)
        if (zone.zone == nullptr)
        {
            if (zone.unreadable.empty())
                missing.add (zone.path);
            else
                unreadable.add (zone.path + ": " + zone.unreadable);
        }
    out << "Missing samples: " << missing.lines.size() << "\n";
    for (const auto& path : missing.lines)
        out << "  " << path << "\n";
    // Only instruments with such samples say so; the others read as they always did.
    if (! unreadable.lines.empty())
        out << "Unreadable samples: " << unreadable.lines.size() << "\n";
    for (const auto& line : unreadable.lines)
        out << "  " << line << "\n";
}
