// The editor window around the panel: its pages, the loading overlay, menus, choosers and
// boxes answered by a fake, note buttons and the notes of the host and the keyboard.
#include "ControlTestSupport.h"
#include "EditorTestSupport.h"

using namespace nsptest;

namespace
{
class EditorWindow : public EditorFixture
{
protected:
    juce::Button* buttonNumbered (int number)
    {
        for (auto* button : panel().getButtons())
            if (static_cast<int> (button->getProperties()["2"]) == number)
                return button;
        ADD_FAILURE() << "no button " << number;
        return nullptr;
    }

    void click (int number)
    {
        if (auto* button = buttonNumbered (number))
            button->triggerClick();
        tick();
    }

    std::string loaded() const { return processor->getLoadedPath().toStdString(); }

    static inline const std::string noteButtons = R"(<button 2="10" 10="60"/><button 2="10" 10="60"/><keyboard/>)";
};

struct MenuItem
{
    juce::String text;
    int id;
    bool ticked;
};

// The items of a menu, separators left out.
std::vector<MenuItem> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;
    for (juce::PopupMenu::MenuItemIterator i (menu); i.next();)
        if (! i.getItem().isSeparator)
            items.push_back ({ i.getItem().text, i.getItem().itemID, i.getItem().isTicked });
    return items;
}
} // namespace

TEST_F (EditorWindow, WithoutInstrumentsItShowsItsPageAndAChosenFolderThatExistsIsScanned)
{
    start();
    openEditor();
    auto* page = editor->getNoInstrumentsPage();
    ASSERT_NE (page, nullptr);
    EXPECT_TRUE (page->isVisible());
    EXPECT_FALSE (panel().isVisible());
    ASSERT_EQ (page->getNumChildComponents(), 2);
    auto* text = dynamic_cast<juce::Label*> (page->getChildComponent (0));
    auto* choose = dynamic_cast<juce::TextButton*> (page->getChildComponent (1));
    ASSERT_TRUE (text != nullptr && choose != nullptr);
    EXPECT_EQ (text->getText(), "Cannot find any instruments.");
    EXPECT_EQ (choose->getButtonText(), "Choose folder...");
    EXPECT_EQ (choose->getBounds(), juce::Rectangle<int> (225, 110, 150, 30));

    const auto folderBefore = processor->getInstrumentsFolder();
    choose->triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return ui->pendingAnswer != nullptr; }));
    EXPECT_EQ (ui->chooserTitles.back(), "Locate instrument folder");
    EXPECT_EQ (ui->chooserStarts.back(), juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    ui->answer (juce::File (home.path ("nowhere").string()));
    EXPECT_EQ (processor->getInstrumentsFolder(), folderBefore) << "a folder that does not exist is not scanned";

    const auto other = writeInstrument (home.path ("Other/piano.nse"), {});
    choose->triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return ui->pendingAnswer != nullptr; }));
    ui->answer (juce::File (home.path ("Other").string()));
    ASSERT_TRUE (waitForLoader (*processor));
    EXPECT_EQ (loaded(), other);
    EXPECT_FALSE (page->isVisible());
    EXPECT_TRUE (panel().isVisible());
}

TEST_F (EditorWindow, OpeningItAfterAFailedLoadLoadsTheLastLoadedInstrumentAgain)
{
    const auto good = addInstrument ("good.nse");
    start();
    load (instrumentPath ("missing.nse").string());
    ASSERT_FALSE (processor->loadSucceeded.load());

    const int started = processor->loadsStarted.load();
    openEditor();
    ASSERT_TRUE (pumpUntil ([&] { return processor->loadsStarted.load() > started; })) << "the window asks for it";
    ASSERT_TRUE (waitForLoader (*processor));
    EXPECT_TRUE (processor->loadSucceeded.load());
    EXPECT_EQ (loaded(), good);
}

TEST_F (EditorWindow, MissingSamplesShowTheirCountAndItsButtonLocatesThemAndReloads)
{
    const auto kit = addKitMissingTwoSamples();
    writeTone (home.path ("Found/sub/gone.wav"));
    start();
    openEditor();
    tick();

    auto& bar = editor->getMissingSamplesBar();
    EXPECT_TRUE (bar.isVisible());
    EXPECT_EQ (bar.getCountLabel().getText(), "2 samples are missing: their keys are silent.");
    EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (0, editor->getHeight() - CMissingSamplesBar::height, editor->getWidth(),
                                                      CMissingSamplesBar::height));
    EXPECT_TRUE (ui->chooserTitles.empty());

    ui->immediateAnswer = juce::File (home.path ("Found").string());
    bar.getLocateButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return processor->missingSampleCount() == 1; }));
    tick();
    EXPECT_EQ (ui->chooserTitles, std::vector<juce::String> { "Locate Sample Folder for gone.wav" });
    EXPECT_EQ (loaded(), kit);
    EXPECT_EQ (bar.getCountLabel().getText(), "1 sample is missing: its keys are silent.");

    writeTone (home.path ("Found/away.wav"));
    bar.getLocateButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return processor->missingSampleCount() == 0; }));
    tick();
    EXPECT_FALSE (bar.isVisible());
}

TEST_F (EditorWindow, ALoadStartedWhileTheWindowIsOnScreenAsksForAMissingSampleAtOnce)
{
    controlTest::ignoreXErrors();
    addInstrument ("a.nse");
    const auto lost = addInstrument ("b lost.nse", { .groups = { { .sample = "Lost/x.wav" } } }, false);
    start();
    openEditor();
    controlTest::showOnDesktop (*editor);
    tick();

    ui->immediateAnswer = juce::File();
    processor->loadInstrument (1, {}, {}, false);
    ASSERT_TRUE (waitForLoader (*processor));
    EXPECT_EQ (ui->chooserTitles, std::vector<juce::String> { "Locate Sample Folder for x.wav" });
    EXPECT_EQ (loaded(), lost);
    // Shown by the window's timer, which a slow machine may run later than one tick.
    EXPECT_TRUE (pumpUntil ([this] { return editor->getMissingSamplesBar().isVisible(); })) << "cancelled: still missing";
}

TEST_F (EditorWindow, ALoadWithinASecondNeverShowsTheOverlayAndALongerOneShowsItInTheInstrumentsColour)
{
    addInstrument ("a.nse");
    const auto quick = addInstrument ("b.nse");
    const auto slow = addInstrument ("c.nse", { .colour = 0xff204080, .groups = { { .sample = "gone.wav" } } }, false);
    start();
    openEditor();
    processor->setEditorVisible (true);   // on screen, so the load of slow asks for its sample
    auto& overlay = editor->getLoadingOverlay();

    bool overlaySeen = false;
    processor->loadInstrument (-1, juce::String (quick), {}, false);
    pumpUntil ([&] { overlaySeen = overlaySeen || overlay.isVisible(); return false; }, 1300);
    EXPECT_FALSE (overlaySeen);
    EXPECT_EQ (loaded(), quick);

    // The missing sample's folder chooser holds this load until the test answers it.
    const double requested = juce::Time::getMillisecondCounterHiRes();
    processor->loadInstrument (-1, juce::String (slow), {}, false);
    EXPECT_EQ (overlay.getLoadingColour(), juce::Colour (0xff204080));
    ASSERT_TRUE (pumpUntil ([this] { return ui->pendingAnswer != nullptr; }));
    ASSERT_TRUE (pumpUntil ([&] { return overlay.isVisible(); }, 3000));
    // The framework's timers may fire some milliseconds early.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - requested, 900.0) << "not before its second";
    EXPECT_EQ (overlay.getBounds(), editor->getLocalBounds());

    ASSERT_TRUE (pumpUntil ([this]
    {
        if (ui->pendingAnswer != nullptr)
            ui->answer ({});
        return ! processor->loadInProgress.load() && processor->isLoaderIdle();
    }));
    ASSERT_TRUE (pumpUntil ([&] { return ! overlay.isVisible(); }));
}

TEST_F (EditorWindow, AWindowOpenedWhileALoadRunsShowsTheOverlayAtOnceUntilTheLoadEnds)
{
    addInstrument ("a.nse");
    const auto slow = addInstrument ("c.nse", { .groups = { { .sample = "gone.wav" } } }, false);
    start();

    // The missing sample's folder chooser, asked while an earlier window is on screen,
    // holds this load until the test answers it.
    processor->setEditorVisible (true);
    processor->loadInstrument (-1, juce::String (slow), {}, false);
    ASSERT_TRUE (pumpUntil ([this] { return ui->pendingAnswer != nullptr; }));
    openEditor();
    auto& overlay = editor->getLoadingOverlay();
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getParentComponent(), editor.get());
    EXPECT_EQ (overlay.getBounds(), editor->getLocalBounds());
    EXPECT_TRUE (panel().getControls().isEmpty()) << "no panel is built from an instrument being replaced";

    ASSERT_TRUE (pumpUntil ([this]
    {
        if (ui->pendingAnswer != nullptr)
            ui->answer ({});
        return ! processor->loadInProgress.load() && processor->isLoaderIdle();
    }));
    ASSERT_TRUE (pumpUntil ([&] { return ! overlay.isVisible(); }));
}

TEST_F (EditorWindow, TheInstrumentMenuHasASubMenuPerFolderTicksTheLoadedOneAndLoadsTheChoice)
{
    const auto strings = addInstrument ("Strings.lib/violin.nse", { .name = "Violin" });
    const auto nameless = addInstrument ("Strings.lib/x.nse", { .name = "" });
    const auto piano = addInstrument ("Keys/piano.nse", { .name = "Piano" });
    start();
    openEditor();
    load (strings);

    actions().showInstrumentMenu();
    ASSERT_EQ (ui->menus.size(), 1u);
    const auto top = itemsOf (ui->menus[0]);
    ASSERT_EQ (top.size(), 3u);
    EXPECT_EQ (top[0].text, "Keys");
    EXPECT_EQ (top[1].text, "Strings");
    EXPECT_EQ (top[2].text, "Choose folder...");

    juce::PopupMenu::MenuItemIterator folders (ui->menus[0]);
    ASSERT_TRUE (folders.next());
    const auto keys = itemsOf (*folders.getItem().subMenu);
    ASSERT_TRUE (folders.next());
    const auto stringItems = itemsOf (*folders.getItem().subMenu);

    ASSERT_EQ (keys.size(), 1u);
    EXPECT_EQ (keys[0].text, "Piano");
    EXPECT_EQ (keys[0].id, 1);
    ASSERT_EQ (stringItems.size(), 2u);
    EXPECT_EQ (stringItems[0].text, "Violin");
    EXPECT_TRUE (stringItems[0].ticked);
    EXPECT_EQ (stringItems[1].text, "") << "a missing display name";
    EXPECT_FALSE (stringItems[1].ticked);

    ui->answerMenu (0);
    ASSERT_TRUE (waitForLoader (*processor));
    EXPECT_EQ (loaded(), strings) << "a dismissed menu changes nothing";

    actions().showInstrumentMenu();
    ui->answerMenu (keys[0].id);
    ASSERT_TRUE (waitForLoader (*processor));
    EXPECT_EQ (loaded(), piano);
    juce::ignoreUnused (nameless);
}

TEST_F (EditorWindow, TheInstrumentMenuOfOneFolderListsItsInstrumentsWithoutSubMenus)
{
    addInstrument ("b.nse", { .name = "Bee" });
    addInstrument ("a.nse", { .name = "Ay" });
    start();
    openEditor();

    actions().showInstrumentMenu();
    ASSERT_EQ (ui->menus.size(), 1u);
    const auto items = itemsOf (ui->menus[0]);
    ASSERT_EQ (items.size(), 3u);
    EXPECT_EQ (items[0].text, "Ay");
    EXPECT_EQ (items[0].id, 1);
    EXPECT_TRUE (items[0].ticked) << "the first instrument is loaded at start";
    EXPECT_EQ (items[1].text, "Bee");
    EXPECT_EQ (items[1].id, 2);
    EXPECT_FALSE (items[1].ticked);
    for (juce::PopupMenu::MenuItemIterator i (ui->menus[0]); i.next();)
        EXPECT_EQ (i.getItem().subMenu, nullptr);
}

// With instruments found, only the page of an empty folder offered to choose another one.
TEST_F (EditorWindow, TheInstrumentMenusLastItemChoosesAnotherFolderAndListsItsInstruments)
{
    addInstrument ("a.nse", { .name = "Ay" });
    start();
    openEditor();
    const fs::path other = home.path ("Other Library");
    writeInstrument (other / "b.nse", { .name = "Bee" });
    writeInstrument (other / "c.nse", { .name = "Cee" });

    actions().showInstrumentMenu();
    ASSERT_EQ (ui->menus.size(), 1u);
    const auto items = itemsOf (ui->menus[0]);
    ASSERT_EQ (items.size(), 2u);
    EXPECT_EQ (items[1].text, "Choose folder...");
    ui->answerMenu (items[1].id);
    EXPECT_EQ (ui->chooserTitles, std::vector<juce::String> { "Locate instrument folder" });
    ui->answer (juce::File (other.string()));
    ASSERT_TRUE (waitForLoader (*processor));
    EXPECT_EQ (processor->instrumentList()->names, juce::StringArray ("Bee", "Cee"));
    EXPECT_EQ (loaded(), (other / "b.nse").string());
}

TEST_F (EditorWindow, PreviousAndNextInstrumentStopAtTheEndsOfTheList)
{
    const auto first = addInstrument ("a.nse");
    const auto last = addInstrument ("b.nse");
    const auto outside = writeInstrument (home.path ("Elsewhere/c.nse"), {});
    start();
    openEditor();
    showLayout (R"(<button 2="4"/><button 2="5"/>)");

    struct Case { std::string loadedBefore; int button; std::string loadedAfter; };
    const Case cases[] {
        { first, 4, first }, { first, 5, last }, { last, 5, last }, { last, 4, first },
        { outside, 4, outside }, { outside, 5, first },
    };
    for (const auto& c : cases)
    {
        load (c.loadedBefore);
        showLayout (R"(<button 2="4"/><button 2="5"/>)");
        click (c.button);
        ASSERT_TRUE (waitForLoader (*processor));
        EXPECT_EQ (loaded(), c.loadedAfter) << "button " << c.button << " on " << c.loadedBefore;
    }
}

TEST_F (EditorWindow, GroupsAreChosenFromTheMenuAndStepwiseWithinTheList)
{
    addInstrument ("a.nse", { .groups = { { .name = "Soft" }, { .name = "Hard", .active = 0 } } });
    start();
    openEditor();
    showLayout (R"(<button 2="6"/><button 2="7"/>)");
    auto& engine = engineOf (*processor);
    engine.setCurrentGroup (engine.groupAt (0));

    actions().showGroupMenu();
    const auto items = itemsOf (ui->menus.back());
    ASSERT_EQ (items.size(), 2u);
    EXPECT_EQ (items[0].text, "Soft");
    EXPECT_TRUE (items[0].ticked);
    EXPECT_EQ (items[1].text, "Hard");
    EXPECT_FALSE (items[1].ticked);
    ui->answerMenu (2);
    EXPECT_EQ (engine.currentGroupIndex(), 1);
    EXPECT_FALSE (engine.isGroupActive (engine.groupAt (0)));
    EXPECT_TRUE (engine.isGroupActive (engine.groupAt (1)));

    struct Case { int button; int currentAfter; };
    for (const auto& c : { Case { 7, 1 }, Case { 6, 0 }, Case { 6, 0 }, Case { 7, 1 } })
    {
        click (c.button);
        EXPECT_EQ (engine.currentGroupIndex(), c.currentAfter) << "button " << c.button;
        EXPECT_TRUE (engine.isGroupActive (engine.groupAt (c.currentAfter)));
        EXPECT_FALSE (engine.isGroupActive (engine.groupAt (1 - c.currentAfter)));
    }
}

TEST_F (EditorWindow, TheInformationBoxNamesTheVendorAndVersionsInTheInstrumentsColour)
{
    start();
    openEditor();
    ASSERT_TRUE (actions().infoBox().has_value());
    EXPECT_EQ (actions().infoBox()->text, "Vendor: No instrument loaded\nEngine Version: 2.84\nPlayer Version: 2.84");

    load (writeInstrument (home.path ("Other/a.nse"), { .vendor = "Keys & Co", .colour = 0x20102030 }));
    showLayout (R"(<button 2="8"/>)");
    click (8);
    ASSERT_EQ (ui->infoTexts.size(), 1u);
    EXPECT_EQ (ui->infoTitles[0], "Demo - Velmora");
    EXPECT_EQ (ui->infoTexts[0], "Vendor: Keys & Co\nEngine Version: 2.84\nPlayer Version: 2.84");
    EXPECT_EQ (ui->infoBackgrounds[0], juce::Colour (0xff102030)) << "opaque";
    EXPECT_EQ (ui->infoTextColours[0], juce::Colours::white);
}

TEST_F (EditorWindow, TheInformationBoxNamesTheLoadedInstrumentsVendorNotTheLastOneTheScanRead)
{
    const auto first = addInstrument ("a.nse", { .vendor = "First Vendor" });
    addInstrument ("b.nse", { .vendor = "Second Vendor" });
    start();
    openEditor();
    EXPECT_EQ (loaded(), first);
    const auto box = actions().infoBox();
    ASSERT_TRUE (box.has_value());
    EXPECT_TRUE (box->text.startsWith ("Vendor: First Vendor\n")) << box->text;
}

TEST_F (EditorWindow, TheGroupStepsAndTheInformationBoxDoNothingWhileALoadReplacesTheInstrument)
{
    addInstrument ("a.nse");
    const auto held = addInstrument ("Held/h.nse", { .vendor = "New Vendor", .colour = 0xff204080,
                                                     .groups = { { .name = "One", .sample = "gone.wav" },
                                                                 { .name = "Two", .active = 0, .sample = "gone.wav" } } },
                                     false);
    start();
    openEditor();
    const std::string buttons = R"(<button 2="6"/><button 2="7"/><button 2="8"/>)";
    showLayout (buttons);
    processor->setEditorVisible (true);   // on screen, so the load of held asks for its sample

    processor->loadInstrument (-1, juce::String (held), {}, false);
    ASSERT_TRUE (pumpUntil ([this] { return ui->pendingAnswer != nullptr; }));
    for (const int button : { 7, 6, 8 })
        click (button);
    EXPECT_TRUE (ui->infoTexts.empty()) << "no box without the instrument's vendor and colour";

    ASSERT_TRUE (pumpUntil ([this]
    {
        if (ui->pendingAnswer != nullptr)
            ui->answer ({});
        return processor->isLoaderIdle();
    }));
    ASSERT_TRUE (waitForLoader (*processor));
    ASSERT_EQ (loaded(), held);

    // The same buttons once the load has ended act on the instrument it read.
    showLayout (buttons);
    auto& engine = engineOf (*processor);
    engine.setCurrentGroup (engine.groupAt (0));
    click (7);
    EXPECT_EQ (engine.currentGroupIndex(), 1);
    click (8);
    ASSERT_EQ (ui->infoTexts.size(), 1u);
    EXPECT_TRUE (ui->infoTexts[0].startsWith ("Vendor: New Vendor\n")) << ui->infoTexts[0];
    EXPECT_EQ (ui->infoBackgrounds[0], juce::Colour (0xff204080));
}

TEST_F (EditorWindow, TheFileChoosersLoadThePickedFileAndOpenInstrumentRemembersItsFolder)
{
    start();
    openEditor();
    const auto picked = writeInstrument (home.path ("Picked/p.nse"), {});
    showLayout (R"(<button 2="3"/><label 2="1"/>)");

    click (3);
    ASSERT_TRUE (ui->pendingAnswer != nullptr);
    EXPECT_EQ (ui->chooserTitles.back(), "Load Instrument");
    EXPECT_EQ (ui->chooserPatterns.back(), "*.nse");
    EXPECT_EQ (ui->chooserStarts.back(), processor->getModuleHomeFolder());
    ui->answer ({});
    ASSERT_TRUE (waitForLoader (*processor));
    EXPECT_EQ (processor->loadsStarted.load(), 0) << "cancelled";

    auto doubleClickInstrumentLabel = [this]
    {
        auto& label = *panel().getLabels()[0];
        actions().mouseDoubleClick (controlTest::mouseEvent (label, { 1.0f, 1.0f }));
    };
    doubleClickInstrumentLabel();
    EXPECT_EQ (ui->chooserTitles.back(), "Open Instrument");
    EXPECT_EQ (ui->chooserStarts.back(), processor->getModuleHomeFolder());
    ui->answer (juce::File (picked));
    ASSERT_TRUE (waitForLoader (*processor));
    EXPECT_EQ (loaded(), picked);

    showLayout (R"(<label 2="1"/>)");
    doubleClickInstrumentLabel();
    EXPECT_EQ (ui->chooserStarts.back(), juce::File (home.path ("Picked").string())) << "the remembered folder";
}

TEST_F (EditorWindow, AMomentaryNoteButtonPlaysItsNoteDirectlyAndThroughTheKeyboardState)
{
    addInstrument ("a.nse");
    start();
    openEditor();
    showLayout (noteButtons);
    auto& pressed = *panel().getButtons()[0];
    auto& other = *panel().getButtons()[1];

    pressed.setState (juce::Button::buttonDown);
    playBlock();
    EXPECT_EQ (voicesHolding (60), 2);
    EXPECT_TRUE (processor->keyboardState().isNoteOn (1, 60));
    tick();
    EXPECT_EQ (other.getState(), juce::Button::buttonDown) << "every button of the note shows it";

    pressed.setState (juce::Button::buttonNormal);
    playBlock();
    EXPECT_EQ (voicesHolding (60), 0);
    EXPECT_FALSE (processor->keyboardState().isNoteOn (1, 60));
    tick();
    EXPECT_EQ (other.getState(), juce::Button::buttonNormal);
}

TEST_F (EditorWindow, AToggleNoteButtonHoldsItsNoteUntilClickedAgain)
{
    addInstrument ("a.nse");
    start();
    openEditor();
    showLayout (R"(<button 2="10" 10="64" 3="1"/>)");

    click (10);
    playBlock();
    EXPECT_EQ (voicesHolding (64), 1);
    click (10);
    playBlock();
    EXPECT_EQ (voicesHolding (64), 0);
}

TEST_F (EditorWindow, AToggleNoteButtonWithANoteBeyondTheMidiRangePlaysNoOtherKey)
{
    addInstrument ("a.nse");
    start();
    openEditor();
    // The note as the layout gives it, and the key its low seven bits would name.
    const std::vector<std::pair<std::string, int>> cases { { "200", 200 & 0x7F }, { "-5", -5 & 0x7F }, { "128", 0 } };
    for (const auto& [note, wrappedKey] : cases)
    {
        SCOPED_TRACE ("note " + note);
        showLayout (R"(<button 2="10" 3="1" 10=")" + note + R"("/>)");
        click (10);
        playBlock();
        EXPECT_TRUE (panel().getButtons()[0]->getToggleState());
        EXPECT_EQ (voicesHolding (wrappedKey), 0);
    }
}

TEST_F (EditorWindow, AHostNoteReachesTheEngineOnceAndShowsOnTheNoteButtonsWithinATick)
{
    addInstrument ("a.nse");
    start();
    openEditor();
    showLayout (noteButtons);
    processor->setEditorVisible (true);

    juce::MidiBuffer host;
    host.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    playBlock (host);
    EXPECT_FALSE (processor->keyboardState().isNoteOn (1, 60)) << "the audio thread leaves the keyboard state alone";
    tick();
    EXPECT_TRUE (processor->keyboardState().isNoteOn (1, 60)) << "the window's timer shows it on the keyboard";
    playBlock();
    EXPECT_EQ (voicesHolding (60), 1);
    EXPECT_EQ (panel().getButtons()[0]->getState(), juce::Button::buttonDown);
    EXPECT_EQ (panel().getButtons()[1]->getState(), juce::Button::buttonDown);

    // The host's note-off and all-notes-off let the keys on screen go without a second
    // note-off: a key played on the keyboard before the window shows them keeps sounding.
    host.clear();
    host.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
    host.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 1);
    host.addEvent (juce::MidiMessage::allNotesOff (1), 2);
    playBlock (host);
    processor->keyboardState().noteOn (1, 60, 1.0f);
    tick();
    playBlock();
    EXPECT_FALSE (processor->keyboardState().isNoteOn (1, 64));
    EXPECT_EQ (voicesHolding (60), 1) << "the key played reaches the engine, and no note-off follows it";
    EXPECT_EQ (panel().getButtons()[0]->getState(), juce::Button::buttonNormal);
}

TEST_F (EditorWindow, KeysPlayedOnTheKeyboardReachTheEngineOnItsChannel)
{
    addInstrument ("a.nse");
    start();
    openEditor();
    showLayout (R"(<keyboard 2="3"/>)");

    processor->keyboardState().noteOn (3, 62, 1.0f);
    playBlock();
    EXPECT_EQ (voicesHolding (62), 1);
    processor->keyboardState().noteOff (3, 62, 0.0f);
    playBlock();
    EXPECT_EQ (voicesHolding (62), 0);
}

TEST_F (EditorWindow, TheKillButtonEndsEverySoundingVoice)
{
    addInstrument ("a.nse");
    start();
    openEditor();
    showLayout (R"(<button 2="9"/>)");
    for (const int key : { 60, 64 })
        engineOf (*processor).postEvent (0x90, 0, static_cast<uint8_t> (key), 100);
    playBlock();
    ASSERT_EQ (voicesHolding (60) + voicesHolding (64), 2);

    click (9);
    playBlock();
    EXPECT_EQ (voicesHolding (60) + voicesHolding (64), 0);
}

TEST_F (EditorWindow, TheWebsiteButtonAndTextNumbersOpenTheirAddresses)
{
    start();
    openEditor();
    engineOf (*processor).layoutXml = R"(<player website="https://example.org/x"><button 2="11"/><button 2="-1 https://a.example"/></player>)";
    editor->reloadPanel();

    panel().getButtons()[0]->triggerClick();
    panel().getButtons()[1]->triggerClick();
    tick();
    ASSERT_EQ (ui->webAddresses.size(), 2u);
    EXPECT_EQ (ui->webAddresses[0], "https://example.org/x");
    EXPECT_EQ (ui->webAddresses[1], "-1 https://a.example");

    showLayout (R"(<button 2="11"/>)");
    click (11);
    EXPECT_EQ (ui->webAddresses.size(), 2u) << "no website, nothing opened";
}

TEST_F (EditorWindow, ClicksOnTheInstrumentAndGroupLabelsOpenTheirMenus)
{
    start();
    openEditor();
    showLayout (R"(<label 2="1"/><label 2="2"/><label 2="3"/>)");
    const auto& labels = panel().getLabels();

    for (int i = 0; i < 3; ++i)
        actions().mouseDown (controlTest::mouseEvent (*labels[i], { 1.0f, 1.0f }));
    ASSERT_EQ (ui->menus.size(), 2u);
    ASSERT_EQ (itemsOf (ui->menus[0]).size(), 1u) << "no instruments";
    EXPECT_EQ (itemsOf (ui->menus[0])[0].text, "Choose folder...");
    ASSERT_EQ (itemsOf (ui->menus[1]).size(), 1u);
    EXPECT_EQ (itemsOf (ui->menus[1])[0].text, "Default Group");
}

TEST_F (EditorWindow, AHostParameterChangeShowsOnThePanelWithinATick)
{
    start();
    openEditor();
    showLayout (R"(<knob 2="2"/>)");
    auto* gain = dynamic_cast<juce::RangedAudioParameter*> (processor->getParameters()[0]);
    ASSERT_NE (gain, nullptr);

    gain->setValueNotifyingHost (gain->convertTo0to1 (-30.0f));
    tick();
    EXPECT_NEAR (panel().getSliders()[0]->getValue(), 0.0, 1e-6);
}

TEST_F (EditorWindow, ControlsMovedWhileALoadReplacesTheInstrumentChangeNothing)
{
    addInstrument ("a.nse");
    const auto held = addInstrument ("Held/h.nse", { .groups = { { .sample = "gone.wav" } } }, false);
    start();
    openEditor();
    showLayout (R"(<knob 2="101"/><knob 2="2"/>)");
    processor->setEditorVisible (true);   // on screen, so the load of held asks for its sample
    const float volumeBefore = engineOf (*processor).settings.volume;

    processor->loadInstrument (-1, juce::String (held), {}, false);
    ASSERT_TRUE (pumpUntil ([this] { return ui->pendingAnswer != nullptr; }));
    for (auto* knob : panel().getSliders())
        knob->setValue (0.0, juce::sendNotificationSync);
    EXPECT_EQ (engineOf (*processor).settings.volume, volumeBefore);

    ASSERT_TRUE (pumpUntil ([this]
    {
        if (ui->pendingAnswer != nullptr)
            ui->answer ({});
        return processor->isLoaderIdle();
    }));
}

TEST (EditorLookAndFeel, TheProcessorMakesItsLookAndFeelTheProcessDefault)
{
    ScopedHome home;
    CNSP processor;
    EXPECT_NE (dynamic_cast<CLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}
