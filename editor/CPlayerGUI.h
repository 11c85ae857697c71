#pragma once

#include "editor/CLayoutErrorReporter.h"
#include "editor/CPlayerKeyboard.h"
#include "editor/RFader.h"
#include "editor/RLevelMeter.h"
#include "processor/CLevelSlots.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <array>

class CPanelActions;
struct CLayoutControl;
class NGroup;
class NInstrument;

// The player panel: the controls an instrument's layout describes, on its background
// picture, bound by their numbers to the engine's settings. The panel actions listen to
// every control and carry out what they do; the panel builds them, brings them up to the
// engine's values and shows incoming MIDI and the output levels on them. It keeps no
// engine: the editor hands it one under the processor's guard. Message thread.
class CPlayerGUI : public juce::Component
{
public:
    static constexpr float silenceDecibels = -100.0f;

    // Message thread. keyboardState is the processor's state of the on-screen keyboards;
    // actions listen to every control the panel builds and must outlive them.
    CPlayerGUI (juce::MidiKeyboardState& keyboardState, CPanelActions& actions);
    ~CPlayerGUI() override;

    // Message thread, instrument kept from loads; allocates. Rebuilds the panel from the
    // engine's instrument: its background picture, then the controls of its layout. A
    // layout that cannot be read is reported to reporter, and the panel shows the fallback
    // layout's instrument controls and its own "Choose folder..." button instead.
    void loadLayout (const NInstrument& engine, CLayoutErrorReporter& reporter);

    // Message thread, instrument kept from loads. Every control brought to the engine's
    // values without notifications: sliders and faders, combo boxes, group buttons, the
    // instrument and group labels. A group label makes the first group current when
    // there is no current one.
    void refreshControls (NInstrument& engine);

    // Message thread. Raises each meter to the peak of its level slot (meters 1 to 34 read
    // slot number - 1; other meters read silence).
    void showLevels (const std::array<float, CLevelSlots::count>& peaks);

    // Message thread. Shows an incoming MIDI message: note buttons of its key go down or
    // up without sending anything, controller sliders and the pitch-bend slider follow.
    void reflectMidiMessage (const juce::MidiMessage& message);

    void paint (juce::Graphics& g) override;

    const juce::String& getWebsite() const noexcept { return website; }

    // Whether the instrument's layout could not be read, so the fallback layout shows.
    bool showsFallbackLayout() const noexcept { return showsFallback; }
    // The button that picks another instruments folder, on the fallback layout only.
    juce::Button& getChooseFolderButton() noexcept { return chooseFolderButton; }
    static constexpr const char* chooseFolderText = "Choose folder...";

    // The controls by kind, and all of them in creation order.
    const juce::OwnedArray<CPlayerKeyboard>& getKeyboards() const noexcept { return keyboards; }
    const juce::OwnedArray<juce::Label>& getLabels() const noexcept { return labels; }
    const juce::OwnedArray<juce::Slider>& getSliders() const noexcept { return sliders; }
    const juce::OwnedArray<juce::ComboBox>& getCombos() const noexcept { return combos; }
    const juce::OwnedArray<juce::Button>& getButtons() const noexcept { return buttons; }
    const juce::OwnedArray<RFader>& getFaders() const noexcept { return faders; }
    const juce::OwnedArray<RLevelMeter>& getMeters() const noexcept { return meters; }
    const juce::Array<juce::Component*>& getControls() const noexcept { return controls; }

    // Whether the note buttons' states are being set from incoming MIDI; the panel actions
    // send nothing for such state changes.
    bool isReflectingMidi() const noexcept { return reflectingMidi; }

private:
    void clearControls();
    juce::Component* createControl (const CLayoutControl& control);
    juce::Button* createButton (const CLayoutControl& control);
    void applyAttributes (juce::Component& component, const CLayoutControl& control);
    void refreshSlider (const NInstrument& engine, juce::Slider& slider);
    void refreshLabels (NInstrument& engine);
    // The instrument's colour behind the background picture.
    void showInstrumentColour (juce::Colour colour);

    juce::MidiKeyboardState& keyboardState;
    CPanelActions& actions;

    juce::OwnedArray<CPlayerKeyboard> keyboards;
    juce::OwnedArray<juce::Label> labels;
    juce::OwnedArray<juce::Slider> sliders;
    juce::OwnedArray<juce::ComboBox> combos;
    juce::OwnedArray<juce::Button> buttons;
    juce::OwnedArray<RFader> faders;
    juce::OwnedArray<RLevelMeter> meters;
    juce::Array<juce::Component*> controls;
    juce::Image background;
    juce::Colour instrumentColour;
    juce::String website;
    bool showsFallback = false;
    bool reflectingMidi = false;
    juce::TextButton chooseFolderButton { chooseFolderText };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CPlayerGUI)
};
