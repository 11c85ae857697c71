#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

class NGroup;
class NInstrument;

// What a panel control's number (its property "2") does to the engine: the fields that
// sliders, faders and combo boxes write and read back, the items of the combo boxes and
// the groups a group control acts on. The engine's fields are written directly and then
// recomputed; the host parameters are not told. All functions: message thread; they
// allocate only where they return a text or a list.
namespace controlNumbers
{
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
}
