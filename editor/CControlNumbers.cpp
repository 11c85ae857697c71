/*
 * Turns control positions, combo indexes and button states into engine and group settings, and
 * reads them back for display. A control's number, taken from its layout properties, picks the
 * field and its scale through switch statements, so writer and reader must agree on each number.
 * Writers act on the whole list of target groups that targetGroups builds, while readers look at
 * the first target alone. After storing, a writer calls updateSettings or recomputeGroup for the
 * numbers whose change needs it; the others are stored or passed on without that step.
 */
#include "editor/CControlNumbers.h"

#include "editor/CLayoutKeys.h"
#include "editor/CLayoutValues.h"
#include "engine/NInstrument.h"
#include "instrument/NSettingsField.h"

#include <cmath>
#include <span>

namespace
{
using namespace controlNumbers;

// Zero-based, so the pairs shown as 1 to 16 are stored as 0 to 15. The item list and the cap in
// applyComboIndex both rest on it.
constexpr int lastOutputPairIndex = 15;

// Decibels from -30 to +6 over the control's range.
double decibelsOf (double x) { return (x - 1.0) * 36.0 + 6.0; }
// Inverse of decibelsOf, and must change with it. 0 dB gives -6 / 36 + 1, about 0.833, which is
// why the volume controls do not rest in the middle.
double positionOfDecibels (double dB) { return (dB - 6.0) / 36.0 + 1.0; }

// Decides whether a number works on the target groups or on the engine's own settings. Both ends
// of the range are included.
bool isGroupNumber (int number) { return number >= firstGroupNumber && number <= lastGroupNumber; }

// A combo box's items: the names of a stored code, in code order.
juce::StringArray itemsOf (std::span<const char* const> names)
{
    // The index of an item is the code that is stored, so reordering or removing a name would
    // change what a chosen item means.
    return { names.data(), static_cast<int> (names.size()) };
}

void recomputeTargets (NInstrument& engine, const std::vector<NGroup*>& targets)
{
    for (auto* group : targets)
        engine.recomputeGroup (*group);
}

// Stores one position in every target, then recomputes them in a second pass. An empty target list
// changes nothing.
void applyGroupValue (NInstrument& engine, const std::vector<NGroup*>& targets, int number, double x)
{
    for (auto* group : targets)
    {
        auto& s = group->settings;
        switch (number)
        {
            case slider::groupVolume: storeField (s.groupVolume, decibelsOf (x)); break;
            // The four envelope scales run from 0 to 2, so the middle position 0.5 stores 1.0.
            case slider::attackScale: storeField (s.attackScale, 2.0 * x); break;
            case slider::decayScale: storeField (s.decayScale, 2.0 * x); break;
            case slider::sustainScale: storeField (s.sustainScale, 2.0 * x); break;
            case slider::releaseScale: storeField (s.releaseScale, 2.0 * x); break;
            case slider::releaseTriggerDecay: storeField (s.releaseTriggerDecay, x * 1000.0); break;
            case slider::groupPan: storeField (s.groupPan, (x - 0.5) * 2.0); break;
            // Twelve either way with 0 in the middle: 0.75 stores 6.0.
            case slider::groupTranspose: storeField (s.groupTranspose, (x - 0.5) * 24.0); break;
            default: break;
        }
    }
    if (number != slider::groupTranspose)   // the transpose is read by each new note
        recomputeTargets (engine, targets);
}

// Undoes the scaling of applyGroupValue case by case; a new group slider needs a case in both.
double readGroupValue (const NGroup& group, int number)
{
    const auto& s = group.settings;
    switch (number)
    {
        case slider::groupVolume: return positionOfDecibels (loadField (s.groupVolume));
        case slider::attackScale: return loadField (s.attackScale) / 2.0;
        case slider::decayScale: return loadField (s.decayScale) / 2.0;
        case slider::sustainScale: return loadField (s.sustainScale) / 2.0;
        case slider::releaseScale: return loadField (s.releaseScale) / 2.0;
        case slider::releaseTriggerDecay: return loadField (s.releaseTriggerDecay) / 1000.0;
        case slider::groupPan: return (loadField (s.groupPan) + 1.0) / 2.0;
        // The transpose has no case of its own, so any group number not listed above is read as
        // the transpose: a stored 6.0 gives 18 / 24 = 0.75.
        default: return (loadField (s.groupTranspose) + 12.0) / 24.0;
    }
}

// The field of a combo box number, const as the engine and group are.
template <class Engine, class Group>
auto comboField (Engine& engine, Group* group, int number) -> decltype (&engine.settings.interpolation)
{
    // The engine's fields are tried first and need no group, so callers may pass a null group for
    // them.
    auto& s = engine.settings;
    switch (number)
    {
        case combo::interpolation: return &s.interpolation;
        case combo::velocityCurve: return &s.velocityCurve;
        case combo::voiceMode: return &s.voiceMode;
        case combo::lfoShape: return &s.lfoShape;
        case combo::lfoTarget: return &s.lfoTarget;
        case combo::modSource: return &s.modSource;
        case combo::filterType: return &s.filterType;
        default: break;
    }
    // From here on the fields live in the group's record, so a null group must stop before it is
    // dereferenced.
    if (group == nullptr)
        return nullptr;
    switch (number)
    {
        case combo::selectMode: return &group->settings.selectMode;
        case combo::layerMode: return &group->settings.layerMode;
        case combo::outputPair: return &group->settings.outputPair;
        default: return nullptr;
    }
}
// The flag of a toggling button that a group's record holds, const as the group is.
template <class Group>
auto toggleField (Group* group, int number) -> decltype (&group->settings.releaseTrigger)
{
    switch (number)
    {
        case button::releaseTrigger: return &group->settings.releaseTrigger;
        case button::groupDisabled: return &group->settings.groupDisabled;
        default: return nullptr;
    }
}
} // namespace

namespace controlNumbers
{
std::optional<int> numberOf (const juce::NamedValueSet& properties)
{
    const auto* value = properties.getVarPointer (layoutKeys::number);
    // Only a var holding an int counts. A number kept as a string or a double is treated as
    // absent, not converted.
    if (value == nullptr || ! value->isInt())
        return std::nullopt;
    return static_cast<int> (*value);
}

// The returned pointers are not owned by the caller. The list is empty when the properties name no
// group and the engine has no current one, and the apply functions then leave all groups alone.
std::vector<NGroup*> targetGroups (const NInstrument& engine, const juce::NamedValueSet& properties)
{
    std::vector<NGroup*> targets;
    if (const auto* bits = properties.getVarPointer (layoutKeys::targetGroups))
        for (const int index : layoutValues::readTargetGroups (bits->toString(), engine.groupCount()))
            targets.push_back (engine.groupAt (index));

    // A control without a usable list of groups works on the current group instead.
    if (targets.empty())
        if (auto* current = engine.currentGroup())
            targets.push_back (current);
    return targets;
}

// Cases that break go on to updateSettings at the end; cases that return skip it. A new case must
// choose between the two according to whether its field needs that update.
void applyControlValue (NInstrument& engine, const std::vector<NGroup*>& targets, int number, double x)
{
    auto& s = engine.settings;
    switch (number)
    {
        // The absolute value keeps the time from going negative if x falls below 0; 0.25 stores
        // 250.
        case slider::glideTime: storeField (s.glideTime, std::abs (x * 1000.0)); return;
        case slider::volume: storeField (s.volume, decibelsOf (x)); break;
        case slider::pan: storeField (s.pan, (x - 0.5) * 2.0); break;
        // The small offset keeps the rate above zero at the lowest position: x = 0 stores 0.02.
        case slider::lfoRate: storeField (s.lfoRate, std::abs (x + 0.001) * 20.0); break;
        case slider::lfoDepth: storeField (s.lfoDepth, std::abs (x)); return;
        case slider::reverbAmount: storeField (s.reverbAmount, std::abs (x)); return;
        // Runs from -60 at x = 0 to 0 at x = 1. The cast drops the fraction toward zero, so 0.99
        // gives -0.6 and stores 0.
        case slider::velocityRangeLow: storeField (s.velocityRangeLow, static_cast<int32_t> ((x - 1.0) * 60.0)); break;
        case slider::velocityRangeHigh: storeField (s.velocityRangeHigh, static_cast<int32_t> ((x - 1.0) * 30.0)); break;
        case slider::pitchBend: engine.setPitchBend (static_cast<float> ((x - 0.5) * 2.0)); return;
        case slider::filterCutoff: storeField (s.filterCutoff, x); break;
        default:
            // Group numbers return without updateSettings, since applyGroupValue recomputes the
            // groups itself.
            if (isGroupNumber (number))
                applyGroupValue (engine, targets, number, x);
            else if (number >= slider::firstController && number <= slider::lastController)
                engine.postEvent (0xB0, 0, static_cast<uint8_t> (number - slider::firstController),
                                  static_cast<uint8_t> (std::lround (juce::jlimit (0.0, 1.0, x) * 127.0)));
            return;
    }
    engine.updateSettings();
}

// The result is empty for numbers that have no value to read back here, which includes the
// controller sliders.
std::optional<double> readControlValue (const NInstrument& engine, const NGroup* firstTarget, int number)
{
    const auto& s = engine.settings;
    switch (number)
    {
        case slider::glideTime: return loadField (s.glideTime) / 1000.0;
        case slider::volume: return positionOfDecibels (loadField (s.volume));
        case slider::pan: return (loadField (s.pan) + 1.0) / 2.0;
        case slider::lfoRate: return loadField (s.lfoRate) / 20.0;
        case slider::lfoDepth: return loadField (s.lfoDepth);
        case slider::reverbAmount: return loadField (s.reverbAmount);
        case slider::velocityRangeLow: return loadField (s.velocityRangeLow) / 60.0 + 1.0;
        case slider::velocityRangeHigh: return loadField (s.velocityRangeHigh) / 30.0 + 1.0;
        case slider::pitchBend: return engine.getPitchBend() * 0.5 + 0.5;
        case slider::filterCutoff: return loadField (s.filterCutoff);
        default: break;
    }
    if (! isGroupNumber (number))
        return std::nullopt;
    // A group slider without a target still gets a position, 0.0, rather than an empty result.
    return firstTarget == nullptr ? 0.0 : readGroupValue (*firstTarget, number);
}

// Defaults are positions, not stored values: 0.5 means 1.0 for an envelope scale, 0 for a pan or
// transpose and 500 for the glide time.
double controlDefault (int number)
{
    switch (number)
    {
        case slider::volume:
        case slider::groupVolume:
            return positionOfDecibels (0.0);
        case slider::glideTime:
        case slider::pan:
        case slider::pitchBend:
        case slider::attackScale:
        case slider::decayScale:
        case slider::sustainScale:
        case slider::releaseScale:
        case slider::groupPan:
        case slider::groupTranspose:
            return 0.5;
        case slider::lfoRate:
        case slider::lfoDepth:
        case slider::reverbAmount:
        case slider::velocityRangeLow:
        case slider::releaseTriggerDecay:
            return 0.0;
        case slider::velocityRangeHigh:
        case slider::filterCutoff:
            return 1.0;
        default:
            // Lies outside the 0 to 1 positions, so it cannot be mistaken for a real default.
            return -1.0;
    }
}

double controlSkew (int number)
{
    // Taken as a JUCE skew factor, 0.2 gives most of the travel to low values: halfway along is
    // 0.5 to the fifth power, about 0.031, or 31 for the glide time.
    return number == slider::glideTime || number == slider::filterCutoff ? 0.2 : 1.0;
}

juce::StringArray comboItems (int number)
{
    switch (number)
    {
        case combo::interpolation: return itemsOf (NInterpolationMode::names);
        case combo::velocityCurve: return itemsOf (NVelocityCurve::names);
        case combo::voiceMode: return itemsOf (NVoiceMode::names);
        case combo::lfoShape: return itemsOf (NLfoShape::names);
        case combo::lfoTarget: return itemsOf (NLfoTarget::names);
        case combo::modSource: return itemsOf (NModSource::names);
        case combo::filterType: return itemsOf (NFilterType::names);
        case combo::selectMode: return itemsOf (NSelectMode::names);
        case combo::layerMode: return itemsOf (NLayerMode::names);
        case combo::outputPair:
        {
            juce::StringArray pairs;
            for (int pair = 1; pair <= lastOutputPairIndex + 1; ++pair)
                pairs.add (juce::String (pair));
            return pairs;
        }
        default: return {};
    }
}

void applyComboIndex (NInstrument& engine, const std::vector<NGroup*>& targets, int number, int index)
{
    // An index past the last pair is stored as the last one: 20 becomes 15.
    if (number == combo::outputPair)
        index = std::min (index, lastOutputPairIndex);

    if (! isGroupNumber (number))
    {
        // The null pointer is cast because the template deduces the group type from it, which a
        // bare nullptr would not allow.
        if (auto* field = comboField (engine, static_cast<NGroup*> (nullptr), number))
        {
            storeField (*field, index);
            // Of the engine's combo boxes, these two need updateSettings after the store; the rest
            // are just stored.
            if (number == combo::lfoShape || number == combo::filterType)
                engine.updateSettings();
        }
        return;
    }
    for (auto* group : targets)
        if (auto* field = comboField (engine, group, number))
            storeField (*field, index);
}

// Empty when the number is not a combo box's, or when it belongs to a group and there is no
// target.
std::optional<int> readComboIndex (const NInstrument& engine, const NGroup* firstTarget, int number)
{
    const auto* field = comboField (engine, firstTarget, number);
    if (field == nullptr)
        return std::nullopt;
    return loadField (*field);
}

void applyButtonToggle (NInstrument& engine, const std::vector<NGroup*>& targets, int number, bool on)
{
    for (auto* group : targets)
    {
        // Flags held in the group's record are stored as 1 or 0. The active state is not such a
        // flag: it changes through the engine, which is also asked for it in readButtonToggle.
        if (auto* field = toggleField (group, number))
            storeField (*field, on ? 1 : 0);
        else if (number == button::groupActive && on)
            engine.activateGroup (group);
        else if (number == button::groupActive)
            engine.deactivateGroup (group);
    }
}

std::optional<bool> readButtonToggle (const NInstrument& engine, const NGroup* firstTarget, int number)
{
    // Every button here belongs to a group, so without a target there is no state to report,
    // unlike the 0.0 a group slider gets.
    if (firstTarget == nullptr)
        return std::nullopt;
    if (const auto* field = toggleField (firstTarget, number))
        return loadField (*field) != 0;
    if (number == button::groupActive)
        return engine.isGroupActive (firstTarget);
    return std::nullopt;
}
}
