#include "processor/CNSP.h"

#include "editor/CNSPGUI.h"
#include "platform/ProcessLimits.h"
#include "processor/CInstrumentFolders.h"
#include "processor/CModuleLocation.h"
#include "processor/CNSPParameter.h"
#include "processor/CPathText.h"
#include "processor/CPluginSettings.h"
#include "processor/CVst3ProgramListNotice.h"

#include <utility>
#include <vector>

namespace
{
bool isDisplayedStatus (uint8_t statusNibble)
{
    return statusNibble == 0x80 || statusNibble == 0x90 || statusNibble == 0xB0 || statusNibble == 0xE0;
}
}

CNSP::BusesProperties CNSP::makeBusesProperties()
{
    BusesProperties buses;
    for (int i = 1; i <= outputBusCount; ++i)
        buses = buses.withOutput ("Output " + juce::String (i), juce::AudioChannelSet::stereo(), true);
    return buses;
}

CNSP::CNSP()
    : juce::AudioProcessor (makeBusesProperties())
{
    settingsFile = CPluginSettings::open();
    userInterface = makeJuceUserInterface();
    instruments = std::make_shared<CInstrumentList>();

    for (auto& level : levels)
        level.store (0.0f);

    // Flush denormals on the constructing thread too; some hosts run first blocks there.
    juce::FloatVectorOperations::disableDenormalisedNumberSupport (true);

    // A stored folder that no longer exists gives way to the default search path; a stored
    // list of several folders never names one existing folder, so it gives way too.
    juce::String folder = settingsFile->getValue (CPluginSettings::instrumentsFolderKey());
    if (! juce::File::isAbsolutePath (folder) || ! juce::File (folder).exists())
        folder = CInstrumentFolders::defaultSearchPath (CModuleLocation::ofThisModule(), JucePlugin_Manufacturer, JucePlugin_Name);

    vendorName = JucePlugin_Manufacturer;
    pluginName = JucePlugin_Name;

    lookAndFeel.makeProcessDefault();

    engine.setDelegate (this);
    scanInstrumentsFolder (folder);
    CNSPParameter::addAll (*this, engine);
    constructed = true;
}

CNSP::~CNSP()
{
    // The running job stops at its next sample (progress answers false) and every wait of
    // it for the message thread is released, so waiting for it here cannot deadlock.
    shuttingDown.store (true);
    messageThread.shutDown();
    loaderPool.removeAllJobs (true, -1);
    // The job's own request to hide it was dropped with the shutdown.
    if (waitCursorShown && juce::MessageManager::existsAndIsCurrentThread())
        userInterface->showWaitCursor (false);
    settingsFile->saveIfNeeded();
    engine.setDelegate (nullptr);
}

const juce::String CNSP::getName() const { return pluginName; }

void CNSP::prepareToPlay (double sampleRate, int)
{
    // While a load or restore holds the instrument its zones are not to be touched here;
    // the job takes the rate over when it ends.
    hostSampleRate.store (static_cast<float> (sampleRate));
    withAudioPaused ([this] (NInstrument& instrument) { instrument.setSampleRate (hostSampleRate.load()); });
}

void CNSP::releaseResources() {}

void CNSP::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const bool realtime = ! isNonRealtime();
    const bool feedEditor = realtime && editorVisible.load (std::memory_order_relaxed);

    for (const auto event : midi)
    {
        if (event.numBytes > 3 || event.numBytes < 1)
            continue;

        // Bytes a short message does not have are not data: they read as 0.
        const uint8_t status = event.data[0];
        const uint8_t data1 = event.numBytes > 1 ? event.data[1] : 0;
        const uint8_t data2 = event.numBytes > 2 ? event.data[2] : 0;

        // The on-screen keyboard's state takes a lock and calls its listeners, so the editor
        // feeds it from here on the message thread.
        if (feedEditor && isDisplayedStatus (status & 0xF0))
            noteFifo.push (event.data, event.numBytes, event.samplePosition);

        engine.addHostEvent (status & 0xF0, status & 0x0F, data1, data2, static_cast<uint32_t> (std::max (event.samplePosition, 0)));
    }

    midi.clear();
    // A bounce may wait for the disk: the streaming thread fills ahead and the render makes a
    // fill itself only when it reaches a half before the thread has filled it.
    engine.setOfflineRender (! realtime);
    engine.render (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples());

    if (realtime)
        updateLevels (buffer);
}

void CNSP::updateLevels (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = std::min (buffer.getNumChannels(), CLevelSlots::channelSlots);
    float evenPeak = 0.0f, oddPeak = 0.0f;

    for (int c = 0; c < channels; ++c)
    {
        const float peak = buffer.getMagnitude (c, 0, buffer.getNumSamples());
        auto& slot = levels[(size_t) c];
        if (peak > slot.load (std::memory_order_relaxed))
            slot.store (peak, std::memory_order_relaxed);
        float& sidePeak = (c % 2 == 0) ? evenPeak : oddPeak;
        sidePeak = std::max (sidePeak, peak);
    }

    auto& allLeft = levels[(size_t) CLevelSlots::allLeft];
    auto& allRight = levels[(size_t) CLevelSlots::allRight];
    if (evenPeak > allLeft.load (std::memory_order_relaxed))
        allLeft.store (evenPeak, std::memory_order_relaxed);
    if (oddPeak > allRight.load (std::memory_order_relaxed))
        allRight.store (oddPeak, std::memory_order_relaxed);
}

double CNSP::getTailLengthSeconds() const { return 0.0; }
bool CNSP::acceptsMidi() const { return true; }
bool CNSP::producesMidi() const { return false; }

void CNSP::reset()
{
    // The voices belong to the audio thread, so it is paused while they are walked; a
    // load starting meanwhile would replace them.
    withAudioPaused ([] (NInstrument& instrument) { instrument.releaseActiveVoices(); });
}

void CNSP::postEngineEvent (uint8_t status, uint8_t channel, uint8_t data1, uint8_t data2)
{
    assert (! engine.rendersOnThisThread() && "not from the audio thread: its events go to addHostEvent");
    engine.postEvent (status, channel, data1, data2);
}

juce::AudioProcessorEditor* CNSP::createEditor() { return new CNSPGUI (*this); }

bool CNSP::hasEditor() const { return true; }

int CNSP::getNumPrograms() { return instrumentList()->files.size(); }

int CNSP::getCurrentProgram()
{
    return std::max (getLoadedIndex(), 0);
}

void CNSP::setCurrentProgram (int index)
{
    loadInstrument (index, {}, {}, false);
}

const juce::String CNSP::getProgramName (int index)
{
    return instrumentList()->names[index];   // empty outside the list
}

void CNSP::changeProgramName (int, const juce::String&) {}

bool CNSP::isBusesLayoutSupported (const BusesLayout& layout) const
{
    return layout.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

bool CNSP::progress (float fraction, const std::string&, const std::string&)
{
    loadFraction.store (fraction, std::memory_order_relaxed);
    return ! shuttingDown.load();   // a processor being destroyed stops the read
}

void CNSP::callEditor (std::function<void (CNSPGUI&)> call)
{
    auto run = [this, call = std::move (call)]
    {
        if (auto* editor = dynamic_cast<CNSPGUI*> (getActiveEditor()))
            call (*editor);
    };
    if (juce::MessageManager::existsAndIsCurrentThread())
        run();
    else
        messageThread.post (std::move (run));
}

void CNSP::groupsChanged()
{
    panelRefreshRequested.store (true);
}

std::string CNSP::sampleFileMissing (const std::string& path)
{
    if (shuttingDown.load())
        return {};
    return CPathText::toBytes (locateMissingSample (CPathText::fromBytes (path)));
}

void CNSP::valuesChanged()
{
    panelRefreshRequested.store (true);
}

void CNSP::setIComponentHandler (Steinberg::FUnknown* handler)
{
    vst3ComponentHandler.store (handler);
}

void CNSP::tellHostProgramsChanged()
{
    notifyVst3ProgramListChanged (vst3ComponentHandler.load());
}

void CNSP::reportSettingsToHost()
{
    // A load or restore that holds the instrument reports the fields itself when it ends.
    if (! withInstrumentKept ([] (NInstrument&) {}))
        return;
    // Each field is read as it is told, outside the guard (the host may call back into the
    // processor while it takes a value): a host change made meanwhile, say to the next
    // parameter, is never told back, and written back, as the value read before it.
    for (auto* parameter : getParameters())
        if (auto* bound = dynamic_cast<CNSPParameter*> (parameter))
            bound->reportField();
}

void CNSP::panelChangedInstrument()
{
    reportSettingsToHost();
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    nsp::raiseOpenFileLimit (2048);
    return new CNSP();
}
