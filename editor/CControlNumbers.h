#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

class NGroup;
class NInstrument;

// What a panel control's number (its property "2") does to the engine: the fields that
// sliders, faders, combo boxes and toggling buttons write and read back, the items of the
// combo boxes and the groups a group control acts on. The engine's fields are written directly and then
// recomputed; the host parameters are not told. All functions: message thread; they
// allocate only where they return a text or a list.
namespace controlNumbers
{
// Knobs and faders: fields of the instrument's settings, of the target groups, and MIDI
// controllers.
namespace slider
{
inline constexpr int glideTime = 1, volume = 2, pan = 3, lfoRate = 4, lfoDepth = 5, reverbAmount = 6,
                     velocityRangeLow = 7, velocityRangeHigh = 8, pitchBend = 9, filterCutoff = 10;
inline constexpr int groupVolume = 100, attackScale = 101, decayScale = 102, sustainScale = 103,
                     releaseScale = 104, releaseTriggerDecay = 105, groupPan = 106, groupTranspose = 107;
inline constexpr int firstController = 200;   // sends controller number - firstController
inline constexpr int lastController = firstController + 127;
}

// Combo boxes: the field that holds the chosen item's index.
namespace combo
{
inline constexpr int interpolation = 1, velocityCurve = 2, voiceMode = 3, lfoShape = 4, lfoTarget = 5,
                     modSource = 6, filterType = 7;
inline constexpr int selectMode = 100, layerMode = 101, outputPair = 102;
}

// Buttons.
namespace button
{
inline constexpr int instrumentMenu = 1, groupMenu = 2, loadInstrumentFile = 3, previousInstrument = 4,
                     nextInstrument = 5, previousGroup = 6, nextGroup = 7, information = 8, killVoices = 9,
                     note = 10, website = 11;
// Toggling buttons of the target groups.
inline constexpr int releaseTrigger = 100, groupDisabled = 101, groupActive = 102;
}

// Labels: what they show. A click on the instrument name opens the instrument menu, a
// double click the instrument file chooser; a click on the current group the group menu.
namespace label
{
inline constexpr int instrumentName = 1, currentGroup = 2, activeGroups = 3;
}

// Meters: number n shows the level slot n - firstMeter (CLevelSlots).
inline constexpr int firstMeter = 1;

// Group controls act on their target groups; the other numbers below them on the instrument.
inline constexpr int firstGroupNumber = 100, lastGroupNumber = 107;

// The number of a control, or none when its "2" is absent or a text.
std::optional<int> numberOf (const juce::NamedValueSet& properties);

// The groups a group control (numbers 100 to 107) acts on, in group order: those whose
// index is a set bit of "9"; when "9" selects none of them, the current group alone; none
// without a current group.
std::vector<NGroup*> targetGroups (const NInstrument& engine, const juce::NamedValueSet& properties);

// Slider and fader values, x from 0 to 1. Controller numbers (200 to 327) post a
// controller event with no sample position; other numbers do nothing.
void applyControlValue (NInstrument& engine, const std::vector<NGroup*>& targets, int number, double x);

// The value 0 to 1 a slider or fader shows for the engine's field: 0 for a group number
// without a target; none for numbers with nothing to read back (controllers, unknown
// numbers), whose controls keep their value.
std::optional<double> readControlValue (const NInstrument& engine, const NGroup* firstTarget, int number);

// The value a double click returns a slider to; -1 for none.
double controlDefault (int number);

// The skew factor of a slider: 0.2 for glide time and filter cutoff, else 1.
double controlSkew (int number);

// The combo box items of a number, ids from 1; empty for numbers without a list.
juce::StringArray comboItems (int number);

// Stores the 0-based item index (-1 for no selection) in the number's field.
void applyComboIndex (NInstrument& engine, const std::vector<NGroup*>& targets, int number, int index);

// The stored index for a combo box; none when the number has no field or its group
// number has no target, so the box keeps its state.
std::optional<int> readComboIndex (const NInstrument& engine, const NGroup* firstTarget, int number);

// Toggling buttons: stores the state in the number's field of each target group, or
// activates or deactivates each target; other numbers do nothing.
void applyButtonToggle (NInstrument& engine, const std::vector<NGroup*>& targets, int number, bool on);

// The state a toggling button shows for the group; none for other numbers and without a
// target, so the button keeps its state.
std::optional<bool> readButtonToggle (const NInstrument& engine, const NGroup* firstTarget, int number);
}
