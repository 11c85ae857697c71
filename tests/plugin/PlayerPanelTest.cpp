// The player panel in an open editor: controls built from layouts and bound by number to
// the engine, driven the way the user drives them.
#include "ControlTestSupport.h"
#include "EditorTestSupport.h"

#include "editor/CKnob.h"
#include "instrument/NDefaultLayout.h"

#include <cmath>
#include <functional>

using namespace nsptest;

namespace
{
class PlayerPanel : public EditorFixture
{
protected:
    void SetUp() override
    {
        start();
        openEditor();
    }

    juce::Slider& onlySlider()
    {
        EXPECT_EQ (panel().getSliders().size(), 1);
        return *panel().getSliders().getFirst();
    }

    NInstrumentSettings& settings() { return engineOf (*processor).settings; }
    NGroupSettings& currentGroupSettings() { return engineOf (*processor).currentGroup()->settings; }
};

// One row of the slider numbers: the value set on the slider, the field it must write,
// the value that field reads back as, and the slider's double-click value (-1: none).
struct SliderCase
{
    int number;
    double x;
    std::function<double (CNSP&)> field;
    double expectedField;
    double readBack;
    double doubleClick;
};

double groupField (CNSP& p, float NGroupSettings::*field) { return engineOf (p).currentGroup()->settings.*field; }

const std::vector<SliderCase> sliderCases {
    { 1, 0.25, [] (CNSP& p) { return engineOf (p).settings.glideTime; }, 250.0, 0.25, 0.5 },
    { 2, 0.0, [] (CNSP& p) { return engineOf (p).settings.volume; }, -30.0, 0.0, 1.0 - 6.0 / 36.0 },
    { 3, 0.75, [] (CNSP& p) { return engineOf (p).settings.pan; }, 0.5, 0.75, 0.5 },
    { 4, 0.5, [] (CNSP& p) { return engineOf (p).settings.lfoRate; }, 10.02, 0.501, 0.0 },
    { 5, 0.3, [] (CNSP& p) { return engineOf (p).settings.lfoDepth; }, 0.3, 0.3, 0.0 },
    { 6, 0.4, [] (CNSP& p) { return engineOf (p).settings.reverbAmount; }, 0.4, 0.4, 0.0 },
    { 7, 0.5, [] (CNSP& p) { return double (engineOf (p).settings.velocityRangeLow); }, -30.0, 0.5, 0.0 },
    { 8, 0.55, [] (CNSP& p) { return double (engineOf (p).settings.velocityRangeHigh); }, -13.0, 1.0 - 13.0 / 30.0, 1.0 },
    { 9, 1.0, [] (CNSP& p) { return double (engineOf (p).getPitchBend()); }, 1.0, 1.0, 0.5 },
    { 10, 0.2, [] (CNSP& p) { return engineOf (p).settings.filterCutoff; }, 0.2, 0.2, 1.0 },
    { 100, 1.0, [] (CNSP& p) { return groupField (p, &NGroupSettings::groupVolume); }, 6.0, 1.0, 1.0 - 6.0 / 36.0 },
    { 101, 0.3, [] (CNSP& p) { return groupField (p, &NGroupSettings::attackScale); }, 0.6, 0.3, 0.5 },
    { 102, 0.4, [] (CNSP& p) { return groupField (p, &NGroupSettings::decayScale); }, 0.8, 0.4, 0.5 },
    { 103, 0.6, [] (CNSP& p) { return groupField (p, &NGroupSettings::sustainScale); }, 1.2, 0.6, 0.5 },
    { 104, 0.9, [] (CNSP& p) { return groupField (p, &NGroupSettings::releaseScale); }, 1.8, 0.9, 0.5 },
    { 105, 0.2, [] (CNSP& p) { return groupField (p, &NGroupSettings::releaseTriggerDecay); }, 200.0, 0.2, 0.0 },
    { 106, 0.0, [] (CNSP& p) { return groupField (p, &NGroupSettings::groupPan); }, -1.0, 0.0, 0.5 },
    { 107, 1.0, [] (CNSP& p) { return groupField (p, &NGroupSettings::groupTranspose); }, 12.0, 1.0, 0.5 },
};
} // namespace

TEST_F (PlayerPanel, EverySliderNumberWritesItsFieldReadsItBackAndKnowsItsDoubleClickValue)
{
    for (const auto& c : sliderCases)
    {
        SCOPED_TRACE ("number " + std::to_string (c.number));
        showLayout ("<knob 2=\"" + std::to_string (c.number) + "\"/>");
        auto& slider = onlySlider();

        slider.setValue (c.x, juce::sendNotificationSync);
        EXPECT_NEAR (c.field (*processor), c.expectedField, 1e-4);

        slider.setValue (c.x < 0.5 ? 0.9 : 0.1, juce::dontSendNotification);
        editor->refreshControls();
        EXPECT_NEAR (slider.getValue(), c.readBack, 1e-4) << "read back from the field";
        EXPECT_EQ (slider.isDoubleClickReturnEnabled(), c.doubleClick >= 0.0);
        if (c.doubleClick >= 0.0)
        {
            EXPECT_NEAR (slider.getDoubleClickReturnValue(), c.doubleClick, 1e-9);
        }
        const double skew = c.number == 1 || c.number == 10 ? 0.2 : 1.0;
        EXPECT_DOUBLE_EQ (slider.getSkewFactor(), skew);
    }
}

TEST_F (PlayerPanel, TheDefaultLayoutsKnobsMoveTheCurrentGroupsScalesAndTheVolumeSpansMinus30To6Decibels)
{
    engineOf (*processor).layoutXml = std::string (defaultLayoutXml);
    editor->reloadPanel();
    EXPECT_EQ (editor->getWidth(), 593);
    EXPECT_EQ (editor->getHeight(), 242);

    const auto& sliders = panel().getSliders();
    ASSERT_EQ (sliders.size(), 6);
    float NGroupSettings::*const scales[] { &NGroupSettings::attackScale, &NGroupSettings::decayScale,
                                            &NGroupSettings::sustainScale, &NGroupSettings::releaseScale };
    for (int i = 0; i < 4; ++i)
    {
        sliders[i]->setValue (0.125 * (i + 1), juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (currentGroupSettings().*scales[i], 0.25f * float (i + 1)) << "knob 10" << i + 1;
    }

    auto& volume = *sliders[4];
    volume.setValue (0.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (settings().volume, -30.0f);
    EXPECT_NEAR (volume.getDoubleClickReturnValue(), 5.0 / 6.0, 1e-9);
    volume.setValue (volume.getDoubleClickReturnValue(), juce::sendNotificationSync);
    EXPECT_NEAR (settings().volume, 0.0f, 1e-5);
    volume.setValue (1.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (settings().volume, 6.0f);
}

TEST_F (PlayerPanel, AControllerKnobSendsItsControllerAndFollowsIncomingOnesWithoutSending)
{
    showLayout ("<knob 2=\"205\"/>");
    auto& knob = onlySlider();
    processor->setEditorVisible (true);

    knob.setValue (1.0, juce::sendNotificationSync);
    playBlock();
    EXPECT_EQ (engineOf (*processor).controllerValue (5), 127);
    knob.setValue (0.0, juce::sendNotificationSync);
    playBlock();
    EXPECT_EQ (engineOf (*processor).controllerValue (5), 0);

    juce::MidiBuffer host;
    host.addEvent (juce::MidiMessage::controllerEvent (1, 5, 64), 0);
    playBlock (host);
    // Something else moves the controller before the panel shows the host's value; a
    // knob that sent on following would put the host's value back.
    engineOf (*processor).postEvent (0xB0, 0, 5, 10);
    playBlock();
    tick();
    EXPECT_NEAR (knob.getValue(), 64.0 / 127.0, 1e-9);
    playBlock();
    EXPECT_EQ (engineOf (*processor).controllerValue (5), 10);
}

TEST_F (PlayerPanel, IncomingPitchBendMovesThePitchBendSlider)
{
    showLayout ("<knob 2=\"9\"/>");
    processor->setEditorVisible (true);
    juce::MidiBuffer host;
    host.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 0);
    playBlock (host);
    tick();
    EXPECT_NEAR (onlySlider().getValue(), 1.0, 1e-9);
}

namespace
{
struct ComboCase
{
    int number;
    juce::String item;
    std::function<int32_t (CNSP&)> field;
    int expectedIndex;
    bool recomputesSettings;
};

const std::vector<ComboCase> comboCases {
    { 1, "High", [] (CNSP& p) { return engineOf (p).settings.interpolation; }, NInterpolationMode::high, false },
    { 2, "Weak", [] (CNSP& p) { return engineOf (p).settings.velocityCurve; }, NVelocityCurve::weak, false },
    { 3, "Legato", [] (CNSP& p) { return engineOf (p).settings.voiceMode; }, NVoiceMode::legato, false },
    { 4, "Exponent", [] (CNSP& p) { return engineOf (p).settings.lfoShape; }, NLfoShape::exponent, true },
    { 5, "Pan", [] (CNSP& p) { return engineOf (p).settings.lfoTarget; }, NLfoTarget::pan, false },
    { 6, "After Touch", [] (CNSP& p) { return engineOf (p).settings.modSource; }, NModSource::afterTouch, false },
    { 7, "High Pass", [] (CNSP& p) { return engineOf (p).settings.filterType; }, NFilterType::highPass, true },
    { 100, "Manual", [] (CNSP& p) { return engineOf (p).currentGroup()->settings.selectMode; }, NSelectMode::manual, false },
    { 101, "Total Random", [] (CNSP& p) { return engineOf (p).currentGroup()->settings.layerMode; }, NLayerMode::totalRandom, false },
    { 102, "16", [] (CNSP& p) { return engineOf (p).currentGroup()->settings.outputPair; }, 15, false },
};

int itemIdOf (juce::ComboBox& box, const juce::String& text)
{
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText (i) == text)
            return box.getItemId (i);
    return 0;
}
} // namespace

TEST_F (PlayerPanel, EveryComboNumberStoresTheChosenIndexAndShowsTheStoredOne)
{
    for (const auto& c : comboCases)
    {
        SCOPED_TRACE ("number " + std::to_string (c.number));
        showLayout ("<combo 2=\"" + std::to_string (c.number) + "\"/>");
        ASSERT_EQ (panel().getCombos().size(), 1);
        auto& box = *panel().getCombos().getFirst();
        processor->takePanelRefreshRequest();

        box.setSelectedId (itemIdOf (box, c.item), juce::sendNotificationSync);
        EXPECT_EQ (c.field (*processor), c.expectedIndex);
        EXPECT_EQ (processor->takePanelRefreshRequest(), c.recomputesSettings);

        box.setSelectedId (0, juce::dontSendNotification);
        editor->refreshControls();
        EXPECT_EQ (box.getText(), c.item) << "read back";
    }
}

TEST_F (PlayerPanel, AnOutputPairAboveTheListIsStoredAsTheLastAndAStoredIndexOutsideTheListClearsTheBox)
{
    showLayout ("<combo 2=\"102\"/><combo 2=\"3\"/><combo 2=\"55\"/>");
    const auto& combos = panel().getCombos();
    EXPECT_EQ (combos[2]->getNumItems(), 0) << "numbers without a list have no items";

    combos[0]->addItem ("17", 17);
    combos[0]->setSelectedId (17, juce::sendNotificationSync);
    EXPECT_EQ (currentGroupSettings().outputPair, 15);

    settings().voiceMode = 7;
    combos[1]->setSelectedId (1, juce::dontSendNotification);
    editor->refreshControls();
    EXPECT_EQ (combos[1]->getSelectedId(), 0);
}

TEST_F (PlayerPanel, GroupControlsActOnTheGroupsTheirTargetBitsNameElseOnTheCurrentGroup)
{
    auto& engine = engineOf (*processor);
    for (const char* name : { "A", "B", "C" })
        engine.createGroup (name);
    engine.setCurrentGroup (engine.groupAt (3));
    showLayout ("<knob 2=\"101\" 9=\"5\"/><knob 2=\"101\" 9=\"64\"/><knob 2=\"101\"/>");
    const auto& knobs = panel().getSliders();

    knobs[0]->setValue (0.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (engine.groupAt (0)->settings.attackScale, 0.5f);
    EXPECT_FLOAT_EQ (engine.groupAt (2)->settings.attackScale, 0.5f);
    EXPECT_FLOAT_EQ (engine.groupAt (1)->settings.attackScale, 1.0f);

    knobs[1]->setValue (0.1, juce::sendNotificationSync);   // bit 6: no such group
    EXPECT_FLOAT_EQ (engine.groupAt (3)->settings.attackScale, 0.2f);
    knobs[2]->setValue (0.2, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (engine.groupAt (3)->settings.attackScale, 0.4f);

    editor->refreshControls();
    EXPECT_NEAR (knobs[0]->getValue(), 0.25, 1e-6) << "read from the first target";
}

TEST_F (PlayerPanel, GroupButtonsSwitchTheirTargetsAndShowTheFirstTargetsState)
{
    auto& engine = engineOf (*processor);
    engine.createGroup ("B");
    engine.deactivateAllGroups();
    showLayout ("<button 2=\"102\" 9=\"3\" 3=\"1\"/><button 2=\"100\" 3=\"1\"/><button 2=\"101\" 9=\"2\" 3=\"1\"/>");
    const auto& buttons = panel().getButtons();

    buttons[0]->triggerClick();
    tick();
    EXPECT_TRUE (engine.isGroupActive (engine.groupAt (0)));
    EXPECT_TRUE (engine.isGroupActive (engine.groupAt (1)));
    buttons[0]->triggerClick();
    tick();
    EXPECT_FALSE (engine.isGroupActive (engine.groupAt (0)));
    EXPECT_FALSE (engine.isGroupActive (engine.groupAt (1)));

    engine.setCurrentGroup (engine.groupAt (0));
    buttons[1]->triggerClick();
    buttons[2]->triggerClick();
    tick();
    EXPECT_EQ (engine.groupAt (0)->settings.releaseTrigger, 1);
    EXPECT_EQ (engine.groupAt (1)->settings.groupDisabled, 1);
    EXPECT_EQ (engine.groupAt (0)->settings.groupDisabled, 0);

    engine.activateGroup (engine.groupAt (0));
    engine.groupAt (0)->settings.releaseTrigger = 0;
    editor->refreshControls();
    EXPECT_TRUE (buttons[0]->getToggleState()) << "its first target is active";
    EXPECT_FALSE (buttons[1]->getToggleState());
    EXPECT_TRUE (buttons[2]->getToggleState());
}

TEST_F (PlayerPanel, LabelsShowTheInstrumentTheCurrentGroupAndTheActiveGroupsInGroupOrder)
{
    auto& engine = engineOf (*processor);
    engine.name = "Grand";
    engine.createGroup ("B");
    engine.createGroup ("A");
    engine.deactivateAllGroups();
    engine.activateGroup (engine.groupAt (2));
    engine.activateGroup (engine.groupAt (1));
    engine.setCurrentGroup (nullptr);
    showLayout ("<label 2=\"1\"/><label 2=\"2\"/><label 2=\"3\"/>");

    const auto& labels = panel().getLabels();
    EXPECT_EQ (labels[0]->getText(), "Grand");
    EXPECT_EQ (labels[1]->getText(), "Default Group") << "no current group: the first becomes it";
    EXPECT_EQ (engine.currentGroupIndex(), 0);
    EXPECT_EQ (labels[2]->getText(), "B A ");

    engine.deactivateAllGroups();
    editor->refreshControls();
    EXPECT_EQ (labels[2]->getText(), "");

    engine.setCurrentGroup (nullptr);
    showLayout ("<label 2=\"1\"/><label 2=\"3\"/><knob 2=\"101\"/>");
    EXPECT_EQ (engine.currentGroupIndex(), -1) << "no group label, no group made current";
    const float attackBefore = engine.groupAt (0)->settings.attackScale;
    panel().getSliders()[0]->setValue (0.9, juce::sendNotificationSync);
    EXPECT_EQ (engine.groupAt (0)->settings.attackScale, attackBefore) << "a group knob without a current group writes nothing";
}

TEST_F (PlayerPanel, TheInstrumentColourHighlightsMenusUnlessItIsTransparent)
{
    auto& lookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
    const juce::Colour before (0xff010203);
    lookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, before);

    settings().instrumentColour = 0x00ff0000;
    showLayout ("");
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId), before);

    settings().instrumentColour = 0xfff0f0f0;
    showLayout ("");
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xfff0f0f0));
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedTextColourId), juce::Colours::black);
}

TEST_F (PlayerPanel, ControlsTakeTheirBoundsPropertiesTextsAndPictures)
{
    showLayout (R"(<label x="5" y="6" width="70" height="20" 8="Hello" 5="36"/>)"
                R"(<button x="1" y="2" width="30" height="40" 1="7" 2="10" 10="0"/>)"
                R"(<meter x="9" y="9" width="4" height="30" 1="8" 3="1"/>)"
                R"(<keyboard 4="40,50" 2="3"/><fader 1="9"/><fader/><unknown/>)"
                R"(<knob x="3" y="4" width="20" height="30" 1="99"/>)");
    EXPECT_EQ (panel().getControls().size(), 6) << "a fader without a picture and unknown elements are left out";

    auto* knob = dynamic_cast<CKnob*> (panel().getSliders()[0]);
    ASSERT_NE (knob, nullptr) << "a knob naming a picture that is not there";
    EXPECT_EQ (knob->getFrameCount(), 0);
    EXPECT_EQ (knob->getBounds(), juce::Rectangle<int> (3, 4, 20, 30));

    auto& label = *panel().getLabels()[0];
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (5, 6, 70, 20));
    EXPECT_EQ (label.getText(), "Hello");
    EXPECT_EQ (label.getJustificationType(), juce::Justification::centred);

    auto* button = dynamic_cast<juce::ImageButton*> (panel().getButtons()[0]);
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (1, 2, 30, 40));
    EXPECT_EQ (static_cast<int> (button->getProperties()["10"]), 60);
    EXPECT_EQ (button->getNormalImage().getWidth(), 17) << "half the built-in picture";

    auto& meter = *panel().getMeters()[0];
    EXPECT_EQ (meter.getBounds(), juce::Rectangle<int> (9, 9, 4, 30)) << "the layout's size, not the picture's";

    auto& keyboard = *panel().getKeyboards()[0];
    EXPECT_EQ (keyboard.getRangeStart(), 40);
    EXPECT_EQ (keyboard.getRangeEnd(), 50);
    EXPECT_EQ (keyboard.getMidiChannel(), 3);
}

TEST_F (PlayerPanel, ALayoutThatCannotBeReadIsReportedOnceTheWindowIsOnScreen)
{
    showLayout ("<knob/>");
    ASSERT_EQ (panel().getSliders().size(), 1);

    engineOf (*processor).layoutXml = "<layout/>";
    editor->reloadPanel();
    EXPECT_TRUE (panel().getSliders().isEmpty());
    tick();
    EXPECT_TRUE (ui->layoutErrorTitles.empty()) << "no box before the window is on screen";

    controlTest::showOnDesktop (*editor);
    tick();
    ASSERT_EQ (ui->layoutErrorTitles.size(), 1u);
    EXPECT_EQ (ui->layoutErrorTitles.back(), "Nelvaro Sampler Player");
    EXPECT_TRUE (ui->everyCallOnMessageThread);
    tick();
    EXPECT_EQ (ui->layoutErrorTitles.size(), 1u) << "shown once";
}

TEST_F (PlayerPanel, ALayoutThatCannotBeReadStillOffersTheInstrumentMenuAndChooseFolder)
{
    const std::string defaultText (defaultLayoutXml);
    const struct
    {
        const char* name;
        std::string layout;
        const char* boxTitle;
    } cases[] {
        { "empty", "", "Layout XML Format Error" },
        { "not XML", "<player><knob", "Layout XML Format Error" },
        { "cut off", defaultText.substr (0, defaultText.size() / 2), "Layout XML Format Error" },
        { "no player", "<layout/>", "Nelvaro Sampler Player" },
    };
    controlTest::showOnDesktop (*editor);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ui->layoutErrorTitles.clear();
        ui->menus.clear();
        ui->chooserTitles.clear();
        engineOf (*processor).name = "Broken Layout";
        engineOf (*processor).layoutXml = c.layout;
        editor->reloadPanel();
        tick();
        EXPECT_EQ (ui->layoutErrorTitles, std::vector<juce::String> { c.boxTitle }) << "the error is still reported";

        EXPECT_TRUE (panel().showsFallbackLayout());
        EXPECT_EQ (editor->getLocalBounds(), juce::Rectangle<int> (0, 0, 600, 250));
        ASSERT_EQ (panel().getLabels().size(), 1);
        EXPECT_EQ (panel().getLabels()[0]->getText(), "Broken Layout");
        ASSERT_EQ (panel().getButtons().size(), 1);
        auto& menuButton = *panel().getButtons()[0];
        EXPECT_EQ (menuButton.getButtonText(), "Instruments...");
        EXPECT_TRUE (menuButton.isShowing());

        menuButton.triggerClick();
        tick();
        EXPECT_EQ (ui->menus.size(), 1u) << "the instrument menu opens";

        auto& chooseFolder = panel().getChooseFolderButton();
        EXPECT_EQ (chooseFolder.getButtonText(), "Choose folder...");
        EXPECT_TRUE (chooseFolder.isShowing());
        chooseFolder.triggerClick();
        tick();
        EXPECT_EQ (ui->chooserTitles, std::vector<juce::String> { "Locate instrument folder" });
        if (ui->pendingAnswer != nullptr)
            ui->answer ({});
    }

    showLayout ("<knob/>");
    EXPECT_FALSE (panel().showsFallbackLayout());
    EXPECT_FALSE (panel().getChooseFolderButton().isShowing()) << "a layout that reads has no fallback";
    EXPECT_TRUE (panel().getButtons().isEmpty());
}

TEST_F (PlayerPanel, TheFallbacksChosenFolderAndInstrumentMenuLoadAnotherInstrument)
{
    const auto first = writeInstrument (home.path ("Other/a.nse"), {});
    const auto second = writeInstrument (home.path ("Other/b.nse"), {});
    controlTest::showOnDesktop (*editor);
    auto showBrokenLayout = [this]
    {
        engineOf (*processor).layoutXml = "";
        editor->reloadPanel();
        tick();
        ASSERT_TRUE (panel().showsFallbackLayout());
    };

    showBrokenLayout();
    panel().getChooseFolderButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return ui->pendingAnswer != nullptr; }));
    ui->answer (juce::File (home.path ("Other").string()));
    ASSERT_TRUE (waitForLoader (*processor));
    EXPECT_EQ (processor->getLoadedPath().toStdString(), first) << "the chosen folder's first instrument";

    showBrokenLayout();
    panel().getButtons()[0]->triggerClick();
    tick();
    ASSERT_EQ (ui->menus.size(), 1u);
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator i (ui->menus.back()); i.next();)
        if (! i.getItem().isSeparator)
            items.add (i.getItem().text);
    auto expected = processor->instrumentList()->names;
    expected.add ("Choose folder...");
    EXPECT_EQ (items.size(), 3);
    EXPECT_EQ (items, expected) << "the folder's instruments, then the way to another folder";
    ui->answerMenu (2);
    ASSERT_TRUE (waitForLoader (*processor));
    EXPECT_EQ (processor->getLoadedPath().toStdString(), second);
}

TEST_F (PlayerPanel, MetersRiseToThePeaksOfTheirSlots)
{
    showLayout (R"(<meter 2="33"/><meter 2="33"/><meter 2="1"/>)");
    const auto& meters = panel().getMeters();
    std::array<float, CLevelSlots::count> peaks {};
    peaks[32] = 2.0f;
    peaks[0] = 0.0f;
    panel().showLevels (peaks);
    EXPECT_NEAR (meters[0]->getLevel(), 20.0f * std::log10 (2.0f), 1e-4);
    EXPECT_NEAR (meters[1]->getLevel(), 20.0f * std::log10 (2.0f), 1e-4) << "two meters of one slot";
    EXPECT_EQ (meters[2]->getLevel(), 0.0f) << "silence does not lower a meter";
}

TEST_F (PlayerPanel, AFaderWritesItsNumbersFieldAndShowsItHeldToItsRange)
{
    showLayout (R"(<fader 1="1" 2="2"/><fader 1="1" 2="100"/>)");
    const auto& faders = panel().getFaders();
    ASSERT_EQ (faders.size(), 2);

    faders[0]->setValue (0.0f, true, true);
    EXPECT_FLOAT_EQ (settings().volume, -30.0f);
    faders[1]->setValue (0.5f, true, true);
    EXPECT_FLOAT_EQ (currentGroupSettings().groupVolume, -12.0f);

    settings().volume = 40.0f;
    editor->refreshControls();
    EXPECT_FLOAT_EQ (faders[0]->getValue(), 1.0f) << "held to the fader's range";
}
