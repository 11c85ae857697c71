#include "editor/CPanelActions.h"

#include "editor/CControlNumbers.h"
#include "editor/CLayoutKeys.h"
#include "editor/CPlayerGUI.h"
#include "instrument/NSettingsField.h"
#include "processor/CModelText.h"
#include "processor/CNSP.h"
#include "processor/CPluginSettings.h"

namespace
{
namespace numbers = controlNumbers;

constexpr const char* noInstrumentLoadedText = "No instrument loaded";
// Kept on a momentary note button while its note plays.
constexpr const char* wasDownKey = "wasDown";

// The engine's version number in hundredths, as the box shows it: 284 reads "2.84". The
// player is versioned with its engine.
juce::String versionText()
{
    return juce::String (NInstrument::engineVersionNumber / 100.0, 2);
}

int numberOf (const juce::Component& control)
{
    return controlNumbers::numberOf (control.getProperties()).value_or (-1);
}

// The folder part of an instrument path and that folder's name without extension.
juce::String folderOf (const juce::String& path)
{
    const juce::String separator (juce::File::getSeparatorString());
    if (! path.contains (separator))
        return path;
    const auto folder = path.upToLastOccurrenceOf (separator, false, false);
    return folder.isEmpty() ? separator : folder;
}

juce::String folderTitle (const juce::String& folder)
{
    const auto name = folder.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
    return name.containsChar ('.') ? name.upToLastOccurrenceOf (".", false, false) : name;
}

// Makes the group at index the only active and the current group; nothing outside the list.
void selectGroupOf (NInstrument& engine, int index)
{
    auto* group = engine.groupAt (index);
    if (group == nullptr)
        return;
    engine.deactivateAllGroups();
    engine.activateGroup (group);
    engine.setCurrentGroup (group);
}
} // namespace

CPanelActions::CPanelActions (CNSP& p, std::function<void (const juce::MidiMessage&)> show)
    : processor (p), showLater (std::move (show))
{
    processor.keyboardState().addListener (this);
}

CPanelActions::~CPanelActions()
{
    processor.keyboardState().removeListener (this);
}

CUserInterface& CPanelActions::userInterface()
{
    return processor.getUserInterface();
}

// Controls

template <class Change>
void CPanelActions::changeEngine (const juce::Component& control, Change&& change)
{
    const auto number = controlNumbers::numberOf (control.getProperties());
    if (! number)
        return;
    const bool changed = processor.withInstrumentKept ([&] (NInstrument& engine)
    {
        change (engine, controlNumbers::targetGroups (engine, control.getProperties()), *number);
    });
    if (changed)
        processor.panelChangedInstrument();
}

void CPanelActions::sliderValueChanged (juce::Slider* slider)
{
    changeEngine (*slider, [value = slider->getValue()] (NInstrument& engine, const auto& targets, int number)
                  { controlNumbers::applyControlValue (engine, targets, number, value); });
}

void CPanelActions::faderValueChanged (RFader* fader, bool)
{
    changeEngine (*fader, [value = fader->getValue()] (NInstrument& engine, const auto& targets, int number)
                  { controlNumbers::applyControlValue (engine, targets, number, value); });
}

void CPanelActions::comboBoxChanged (juce::ComboBox* box)
{
    changeEngine (*box, [index = box->getSelectedItemIndex()] (NInstrument& engine, const auto& targets, int number)
                  { controlNumbers::applyComboIndex (engine, targets, number, index); });
}

void CPanelActions::buttonClicked (juce::Button* button)
{
    const auto& text = button->getProperties()[layoutKeys::number];
    if (text.isString())
    {
        openControlNumberText (text);
        return;
    }
    switch (numberOf (*button))
    {
        case numbers::button::instrumentMenu: showInstrumentMenu(); break;
        case numbers::button::groupMenu: showGroupMenu(); break;
        case numbers::button::loadInstrumentFile: chooseInstrumentFile(); break;
        case numbers::button::previousInstrument: processor.loadInstrument (processor.getLoadedIndex() - 1, {}, {}, false); break;
        case numbers::button::nextInstrument: processor.loadInstrument (processor.getLoadedIndex() + 1, {}, {}, false); break;
        case numbers::button::previousGroup: stepGroup (-1); break;
        case numbers::button::nextGroup: stepGroup (1); break;
        case numbers::button::information: showInfoBox(); break;
        case numbers::button::killVoices: killVoices(); break;
        case numbers::button::note: toggleNote (*button); break;
        case numbers::button::website: openWebsite (*button); break;
        case numbers::button::releaseTrigger:
        case numbers::button::groupDisabled:
        case numbers::button::groupActive:
            clickGroupButton (*button);
            break;
        default: break;
    }
}

void CPanelActions::openWebsite (const juce::Button& button)
{
    // The layout's address, kept by the panel the button sits on.
    if (const auto* panel = button.findParentComponentOfClass<CPlayerGUI>(); panel != nullptr && panel->getWebsite().isNotEmpty())
        userInterface().openWebAddress (panel->getWebsite());
}

void CPanelActions::openControlNumberText (const juce::var& number)
{
    if (const auto address = number.toString(); address.isNotEmpty())
        userInterface().openWebAddress (address);
}

void CPanelActions::killVoices()
{
    // The voices belong to the audio thread, so it ends them, at the start of its next
    // block: "all sound off" kills every sounding voice unless the engine is busy.
    constexpr uint8_t allSoundOff = 120;
    processor.postEngineEvent (0xB0, 0, allSoundOff, 0);
}

void CPanelActions::clickGroupButton (juce::Button& button)
{
    changeEngine (button, [on = button.getToggleState()] (NInstrument& engine, const auto& targets, int number)
                  { controlNumbers::applyButtonToggle (engine, targets, number, on); });
}

void CPanelActions::sendNote (bool on, int note)
{
    processor.postEngineEvent (on ? 0x90 : 0x80, 0, static_cast<uint8_t> (note), on ? 100 : 0);
}

void CPanelActions::toggleNote (juce::Button& button)
{
    if (! button.getClickingTogglesState())
        return;   // momentary note buttons play on their state changes
    // A note beyond the MIDI range would reach the engine as another key.
    const int note = button.getProperties()[layoutKeys::note];
    if (juce::isPositiveAndBelow (note, 128))
        sendNote (button.getToggleState(), note);
}

void CPanelActions::buttonStateChanged (juce::Button* button)
{
    const auto* panel = button->findParentComponentOfClass<CPlayerGUI>();
    if (numberOf (*button) == numbers::button::note && ! button->getClickingTogglesState()
        && ! (panel != nullptr && panel->isReflectingMidi()))
        momentaryNote (*button);
}

void CPanelActions::momentaryNote (juce::Button& button)
{
    const int note = button.getProperties()[layoutKeys::note];
    if (note <= 0 || note >= 128)
        return;

    auto& state = button.getProperties();
    const bool wasDown = state[wasDownKey];
    const bool down = button.getState() == juce::Button::buttonDown;
    if (down == wasDown)
        return;

    sendNote (down, note);
    const auto message = down ? juce::MidiMessage (0x90, note, 100) : juce::MidiMessage (0x80, note, 0);
    processor.keyboardState().processNextMidiEvent (message);
    state.set (wasDownKey, down);
    showLater (message);
}

// The on-screen keyboard

void CPanelActions::showHostMessage (const juce::MidiMessage& message)
{
    const juce::ScopedValueSetter<bool> fromHost (showingHostMessage, true);
    processor.keyboardState().processNextMidiEvent (message);
}

void CPanelActions::handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    if (showingHostMessage)
        return;
    processor.postEngineEvent (0x90, static_cast<uint8_t> (channel - 1), static_cast<uint8_t> (note),
                               static_cast<uint8_t> (velocity * 127.0f));
}

void CPanelActions::handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float)
{
    if (showingHostMessage)
        return;
    processor.postEngineEvent (0x80, static_cast<uint8_t> (channel - 1), static_cast<uint8_t> (note), 0);
}

// Labels

void CPanelActions::mouseDown (const juce::MouseEvent& event)
{
    if (event.eventComponent == nullptr)
        return;
    const int labelNumber = numberOf (*event.eventComponent);
    if (labelNumber == numbers::label::instrumentName)
        showInstrumentMenu();
    else if (labelNumber == numbers::label::currentGroup)
        showGroupMenu();
}

void CPanelActions::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (event.eventComponent != nullptr && numberOf (*event.eventComponent) == numbers::label::instrumentName)
        openInstrumentFile();
}

// Menus and dialogs

void CPanelActions::showInstrumentMenu()
{
    const auto list = processor.instrumentList();
    const auto loadedPath = processor.getLoadedPath();

    juce::StringArray folders;
    for (const auto& path : list->files)
        folders.addIfNotAlreadyThere (folderOf (path));

    auto itemsOf = [&] (const juce::String& folder)
    {
        juce::PopupMenu items;
        for (int i = 0; i < list->files.size(); ++i)
            if (const auto& path = list->files[i]; folders.size() == 1 || folderOf (path) == folder)
                items.addItem (i + 1, list->names[i], true, path == loadedPath);
        return items;
    };

    juce::PopupMenu menu;
    if (folders.size() == 1)
        menu = itemsOf (folders[0]);
    else
        for (const auto& folder : folders)
            menu.addSubMenu (folderTitle (folder), itemsOf (folder));
    // The way to another library from any panel, not only from the page of an empty one.
    const int chooseFolderItem = list->files.size() + 1;
    menu.addSeparator();
    menu.addItem (chooseFolderItem, CPlayerGUI::chooseFolderText);

    userInterface().showMenu (menu, [self = juce::WeakReference<CPanelActions> (this), chooseFolderItem] (int result)
    {
        if (self == nullptr || result <= 0)
            return;
        if (result == chooseFolderItem)
            self->chooseInstrumentsFolder();
        else
            self->processor.loadInstrument (result - 1, {}, {}, false);
    });
}

void CPanelActions::showGroupMenu()
{
    juce::PopupMenu menu;
    processor.withInstrumentKept ([&menu] (const NInstrument& engine)
    {
        for (int i = 0; i < engine.groupCount(); ++i)
            menu.addItem (i + 1, CModelText::toJuce (engine.groupAt (i)->name), true, i == engine.currentGroupIndex());
    });

    userInterface().showMenu (menu, [self = juce::WeakReference<CPanelActions> (this)] (int result)
    {
        if (self != nullptr && result > 0)
            self->selectGroup (result - 1);
    });
}

void CPanelActions::selectGroup (int index)
{
    if (processor.withInstrumentKept ([index] (NInstrument& engine) { selectGroupOf (engine, index); }))
        processor.panelChangedInstrument();
}

void CPanelActions::stepGroup (int step)
{
    // The current group is read under the same guard as the change: a load may replace
    // the groups in between otherwise.
    if (processor.withInstrumentKept ([step] (NInstrument& engine) { selectGroupOf (engine, engine.currentGroupIndex() + step); }))
        processor.panelChangedInstrument();
}

void CPanelActions::chooseInstrumentFile()
{
    userInterface().chooseFile ("Load Instrument", processor.getModuleHomeFolder(), "*.nse",
                                [self = juce::WeakReference<CPanelActions> (this)] (const juce::File& file)
    {
        if (self != nullptr && file != juce::File())
            self->processor.loadInstrument (-1, file.getFullPathName(), {}, false);
    });
}

void CPanelActions::openInstrumentFile()
{
    const auto remembered = processor.getSettingsFile().getValue (CPluginSettings::loadInstrumentKey);
    const juce::File start = juce::File::isAbsolutePath (remembered) && juce::File (remembered).isDirectory()
                                 ? juce::File (remembered)
                                 : processor.getModuleHomeFolder();

    userInterface().chooseFile ("Open Instrument", start, "*.nse",
                                [self = juce::WeakReference<CPanelActions> (this)] (const juce::File& file)
    {
        if (self == nullptr || file == juce::File())
            return;
        self->processor.loadInstrument (-1, file.getFullPathName(), {}, false);
        self->processor.getSettingsFile().setValue (CPluginSettings::loadInstrumentKey,
                                                    file.getParentDirectory().getFullPathName());
    });
}

void CPanelActions::chooseInstrumentsFolder()
{
    userInterface().chooseFolder ("Locate instrument folder", juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                                  [self = juce::WeakReference<CPanelActions> (this)] (const juce::File& folder)
    {
        if (self != nullptr && folder != juce::File() && folder.exists())
            self->processor.scanInstrumentsFolder (folder.getFullPathName());
    });
}

std::optional<CPanelActions::InfoBox> CPanelActions::infoBox()
{
    // The loaded instrument's own vendor: the processor's vendor text is the last one its
    // folder scan read, which names another instrument as often as not.
    const bool loaded = processor.getLoadedPath().isNotEmpty();
    std::optional<InfoBox> box;
    processor.withInstrumentKept ([&box, loaded] (const NInstrument& engine)
    {
        const auto vendor = loaded ? CModelText::toJuce (engine.vendor) : juce::String (noInstrumentLoadedText);
        box = InfoBox { "Vendor: " + vendor + "\nEngine Version: " + versionText() + "\nPlayer Version: " + versionText(),
                        juce::Colour (loadField (engine.settings.instrumentColour)).withAlpha ((juce::uint8) 255) };
    });
    return box;
}

void CPanelActions::showInfoBox()
{
    // A load replacing the instrument has neither its vendor nor its colour yet.
    if (const auto box = infoBox())
        userInterface().showInfoBox (processor.pluginName, box->text, box->colour, box->colour.contrasting (1.0f));
}
