#include "editor/CControlNumbers.h"

#include "editor/CLayoutValues.h"
#include "engine/NInstrument.h"
#include "instrument/NSettingsField.h"

#include <cmath>

namespace
{
constexpr int firstControllerNumber = 200;
constexpr int lastControllerNumber = firstControllerNumber + 127;

// Decibels from -30 to +6 over the control's range.
double decibelsOf (double x) { return (x - 1.0) * 36.0 + 6.0; }
double positionOfDecibels (double dB) { return (dB - 6.0) / 36.0 + 1.0; }

bool isGroupNumber (int number) { return number >= 100 && number <= 107; }

void recomputeTargets (NInstrument& engine, const std::vector<NGroup*>& targets)
{
    for (auto* group : targets)
        engine.recomputeGroup (*group);
}

void applyGroupValue (NInstrument& engine, const std::vector<NGroup*>& targets, int number, double x)
{
    for (auto* group : targets)
    {
        auto& s = group->settings;
        switch (number)
        {
            case 100: storeField (s.groupVolume, decibelsOf (x)); break;
            case 101: storeField (s.attackScale, 2.0 * x); break;
            case 102: storeField (s.decayScale, 2.0 * x); break;
            case 103: storeField (s.sustainScale, 2.0 * x); break;
            case 104: storeField (s.releaseScale, 2.0 * x); break;
            case 105: storeField (s.releaseTriggerDecay, x * 1000.0); break;
            case 106: storeField (s.groupPan, (x - 0.5) * 2.0); break;
            case 107: storeField (s.groupTranspose, (x - 0.5) * 24.0); break;
            default: break;
        }
    }
    if (number != 107)   // the transpose is read by each new note
        recomputeTargets (engine, targets);
}

double readGroupValue (const NGroup& group, int number)
{
    const auto& s = group.settings;
    switch (number)
    {
        case 100: return positionOfDecibels (loadField (s.groupVolume));
        case 101: return loadField (s.attackScale) / 2.0;
        case 102: return loadField (s.decayScale) / 2.0;
        case 103: return loadField (s.sustainScale) / 2.0;
        case 104: return loadField (s.releaseScale) / 2.0;
        case 105: return loadField (s.releaseTriggerDecay) / 1000.0;
        case 106: return (loadField (s.groupPan) + 1.0) / 2.0;
        default: return (loadField (s.groupTranspose) + 12.0) / 24.0;
    }
}

// The field of a combo box number, const as the engine and group are.
template <class Engine, class Group>
auto comboField (Engine& engine, Group* group, int number) -> decltype (&engine.settings.interpolation)
{
    auto& s = engine.settings;
    switch (number)
    {
        case 1: return &s.interpolation;
        case 2: return &s.velocityCurve;
        case 3: return &s.voiceMode;
        case 4: return &s.lfoShape;
        case 5: return &s.lfoTarget;
        case 6: return &s.modSource;
        case 7: return &s.filterType;
        default: break;
    }
    if (group == nullptr)
        return nullptr;
    switch (number)
    {
        case 100: return &group->settings.selectMode;
        case 101: return &group->settings.layerMode;
        case 102: return &group->settings.outputPair;
        default: return nullptr;
    }
}
} // namespace

namespace controlNumbers
{
std::optional<int> numberOf (const juce::NamedValueSet& properties)
{
    const auto* value = properties.getVarPointer ("2");
    if (value == nullptr || ! value->isInt())
        return std::nullopt;
    return static_cast<int> (*value);
}

std::vector<NGroup*> targetGroups (const NInstrument& engine, const juce::NamedValueSet& properties)
{
    std::vector<NGroup*> targets;
    if (const auto* bits = properties.getVarPointer ("9"))
        for (const int index : layoutValues::readTargetGroups (bits->toString(), engine.groupCount()))
            targets.push_back (engine.groupAt (index));

    if (targets.empty())
        if (auto* current = engine.currentGroup())
            targets.push_back (current);
    return targets;
}

void applyControlValue (NInstrument& engine, const std::vector<NGroup*>& targets, int number, double x)
{
    auto& s = engine.settings;
    switch (number)
    {
        case 1: storeField (s.glideTime, std::abs (x * 1000.0)); return;
        case 2: storeField (s.volume, decibelsOf (x)); break;
        case 3: storeField (s.pan, (x - 0.5) * 2.0); break;
        case 4: storeField (s.lfoRate, std::abs (x + 0.001) * 20.0); break;
        case 5: storeField (s.lfoDepth, std::abs (x)); return;
        case 6: storeField (s.reverbAmount, std::abs (x)); return;
        case 7: storeField (s.velocityRangeLow, static_cast<int32_t> ((x - 1.0) * 60.0)); break;
        case 8: storeField (s.velocityRangeHigh, static_cast<int32_t> ((x - 1.0) * 30.0)); break;
        case 9: engine.setPitchBend (static_cast<float> ((x - 0.5) * 2.0)); return;
        case 10: storeField (s.filterCutoff, x); break;
        default:
            if (isGroupNumber (number))
                applyGroupValue (engine, targets, number, x);
            else if (number >= firstControllerNumber && number <= lastControllerNumber)
                engine.postEvent (0xB0, 0, static_cast<uint8_t> (number - firstControllerNumber),
                                  static_cast<uint8_t> (std::lround (juce::jlimit (0.0, 1.0, x) * 127.0)));
            return;
    }
    engine.updateSettings();
}

std::optional<double> readControlValue (const NInstrument& engine, const NGroup* firstTarget, int number)
{
    const auto& s = engine.settings;
    switch (number)
    {
        case 1: return loadField (s.glideTime) / 1000.0;
        case 2: return positionOfDecibels (loadField (s.volume));
        case 3: return (loadField (s.pan) + 1.0) / 2.0;
        case 4: return loadField (s.lfoRate) / 20.0;
        case 5: return loadField (s.lfoDepth);
        case 6: return loadField (s.reverbAmount);
        case 7: return loadField (s.velocityRangeLow) / 60.0 + 1.0;
        case 8: return loadField (s.velocityRangeHigh) / 30.0 + 1.0;
        case 9: return engine.getPitchBend() * 0.5 + 0.5;
        case 10: return loadField (s.filterCutoff);
        default: break;
    }
    if (! isGroupNumber (number))
        return std::nullopt;
    return firstTarget == nullptr ? 0.0 : readGroupValue (*firstTarget, number);
}

double controlDefault (int number)
{
    switch (number)
    {
        case 2: case 100: return 1.0 - 6.0 / 36.0;   // 0 dB
        case 1: case 3: case 9: case 101: case 102: case 103: case 104: case 106: case 107: return 0.5;
        case 4: case 5: case 6: case 7: case 105: return 0.0;
        case 8: case 10: return 1.0;
        default: return -1.0;
    }
}

double controlSkew (int number)
{
    return number == 1 || number == 10 ? 0.2 : 1.0;
}

juce::StringArray comboItems (int number)
{
    switch (number)
    {
        case 1: return { "Low", "Mid", "High" };
        case 2: return { "Normal", "Weak", "Strong" };
        case 3: return { "Poly", "Mono", "Legato" };
        case 4: return { "Triangle", "Sin", "Saw", "Square", "Exponent" };
        case 5: return { "None", "Pitch", "Expression", "Pan" };
        case 6: return { "None", "Mod Wheel", "After Touch", "Velocity" };
        case 7: return { "None", "Low Pass", "High Pass" };
        case 100: return { "Always", "Channel", "Note", "Controller", "Program", "Manual" };
        case 101: return { "Stack", "Round Robin", "Random Robin", "Total Random" };
        case 102:
        {
            juce::StringArray pairs;
            for (int pair = 1; pair <= 16; ++pair)
                pairs.add (juce::String (pair));
            return pairs;
        }
        default: return {};
    }
}

void applyComboIndex (NInstrument& engine, const std::vector<NGroup*>& targets, int number, int index)
{
    if (number == 102)
        index = std::min (index, 15);

    if (! isGroupNumber (number))
    {
        if (auto* field = comboField (engine, static_cast<NGroup*> (nullptr), number))
        {
            storeField (*field, index);
            if (number == 4 || number == 7)
                engine.updateSettings();
        }
        return;
    }
    for (auto* group : targets)
        if (auto* field = comboField (engine, group, number))
            storeField (*field, index);
}

std::optional<int> readComboIndex (const NInstrument& engine, const NGroup* firstTarget, int number)
{
    const auto* field = comboField (engine, firstTarget, number);
    if (field == nullptr)
        return std::nullopt;
    return loadField (*field);
}
}
