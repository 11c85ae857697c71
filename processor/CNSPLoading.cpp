// The processor's instrument loading: load requests, the loader thread's jobs, the folder
// scan that builds the program list, and the search for sample files that have moved.
#include "processor/CNSP.h"

#include "editor/CNSPGUI.h"
#include "instrument/NInstrumentInfo.h"
#include "instrument/NInstrumentReadListener.h"
#include "platform/NFile.h"
#include "processor/CFileSearch.h"
#include "processor/CModelText.h"
#include "processor/CModuleLocation.h"
#include "processor/CPathText.h"
#include "processor/CPluginSettings.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>

namespace
{
// Message box text of a failed load, followed by the path.
constexpr const char* loadFailedText = "Unable to load this instrument: ";
constexpr const char* locateTitle = "Locate Sample Folder for ";
// How long a new request waits for the running job before queueing behind it.
constexpr int runningJobWaitMs = 1000;

// The name of a sample file in a path written with "/" or "\" separators.
juce::String sampleFileName (const juce::String& path)
{
    return path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
}

// A folder that may hold a moved sample: the parent of a path of this system. Paths of other
// systems ("C:\..." or "\...") name nothing here, and neither does a relative path.
juce::StringArray parentFolderOf (const juce::String& path)
{
    if (! path.startsWithChar ('/'))
        return {};
    return { juce::File (path).getParentDirectory().getFullPathName() };
}

// Where the locate-sample chooser starts: the folder stored last, when it is one.
juce::File folderToStartIn (const juce::String& stored)
{
    return juce::File::isAbsolutePath (stored) ? juce::File (stored) : juce::File();
}

// The samples an instrument read left out, each once: those not found, and those found but
// refused, each with the reason.
class CMissingSampleList final : public NInstrumentReadListener
{
public:
    void zoneRead (const NZoneReadReport& report) override
    {
        if (report.zone == nullptr && report.unreadable.empty())
            addOnce (files, filesListed, report.path);
        else if (report.zone == nullptr)
            addOnce (unreadable, unreadableListed, report.path + ": " + report.unreadable);
    }

    juce::StringArray files;
    juce::StringArray unreadable;

private:
    // Each list's lines are kept in a set too: searching the list for every sample left
    // out made a read grow with the square of the missing samples.
    static void addOnce (juce::StringArray& list, std::unordered_set<std::string>& listed, const std::string& line)
    {
        if (listed.insert (line).second)
            list.add (CModelText::toJuce (line));
    }

    std::unordered_set<std::string> filesListed;
    std::unordered_set<std::string> unreadableListed;
};

// The box of a failed load; an instrument file that is there but refused says why.
juce::String loadFailedReport (const juce::String& path)
{
    const std::string reason = unreadableReason (CPathText::toBytes (path));
    return loadFailedText + path + (reason.empty() ? juce::String() : " (" + CModelText::toJuce (reason) + ")");
}

// The box of a load that left out samples it found but could not read. They are not
// missing: the bar that offers to locate samples does not count them.
juce::String unreadableSamplesReport (const juce::StringArray& unreadable)
{
    if (unreadable.isEmpty())
        return {};
    juce::String text = unreadable.size() == 1 ? juce::String ("1 sample cannot be read, so its keys are silent:")
                                               : juce::String (unreadable.size()) + " samples cannot be read, so their keys are silent:";
    for (const auto& line : unreadable)
        text << "\n" << line;
    return text;
}
} // namespace

std::shared_ptr<const CInstrumentList> CNSP::instrumentList() const
{
    const juce::ScopedLock guard (textLock);
    return instruments;
}

juce::String CNSP::getLoadedPath() const
{
    const juce::ScopedLock guard (textLock);
    return loadedPath;
}

juce::String CNSP::getRequestedPath() const
{
    const juce::ScopedLock guard (textLock);
    return requestedPath;
}

int CNSP::getLoadedIndex() const
{
    return instrumentList()->files.indexOf (getLoadedPath());
}

juce::String CNSP::getInstrumentsFolder() const
{
    const juce::ScopedLock guard (textLock);
    return instrumentsFolder;
}

juce::File CNSP::getModuleHomeFolder() const
{
    return CModuleLocation::ofThisModule().homeFolder;
}

void CNSP::setLoadedPath (const juce::String& path)
{
    const juce::ScopedLock guard (textLock);
    loadedPath = path;
}

void CNSP::setUserInterface (std::unique_ptr<CUserInterface> newInterface)
{
    userInterface = std::move (newInterface);
}

void CNSP::loadInstrument (int index, const juce::String& requested, const juce::MemoryBlock& state, bool applyIfSame)
{
    const juce::ScopedLock request (requestLock);
    const auto list = instrumentList();

    juce::String path = requested;
    if (juce::isPositiveAndBelow (index, list->files.size()) && path.isEmpty())
        path = list->files[index];

    // A restore brings back what the session holds, and so does the constructor's first load.
    const auto change = applyIfSame || ! constructed ? SessionChange::unchanged : SessionChange::changed;
    if (path.isNotEmpty() && path != getRequestedPath())
        startLoad (path, state, SampleQuestions::whileEditorShows, change);
    else if (applyIfSame && state.getSize() > 0)
    {
        setPendingSession (path, state);
        loaderPool.addJob ([this, state] { runStateJob (state); });
    }
}

void CNSP::startLoad (const juce::String& path, const juce::MemoryBlock& state, SampleQuestions questions, SessionChange change)
{
    const auto info = readInstrumentInfo (CPathText::toBytes (path));
    loadingColour.store (info ? info->colour : 0);
    loadInProgress.store (true);
    {
        const juce::ScopedLock guard (textLock);
        requestedPath = path;
        loadFailure.reset();
    }
    setPendingSession (path, state);
    ++loadsStarted;
    loadFraction.store (0.0f, std::memory_order_relaxed);
    callEditor ([colour = juce::Colour (loadingColour.load())] (CNSPGUI& editor) { editor.loadStarted (colour); });

    loaderPool.removeAllJobs (false, runningJobWaitMs);
    loaderPool.addJob ([this, path, state, questions, change] { runLoadJob (path, state, questions, change); });
}

void CNSP::reloadInstrument()
{
    const auto path = getLoadedPath();
    const auto records = currentSessionRecords();
    if (path.isEmpty() || ! records)
        return;   // nothing loaded, or a load is replacing it anyway
    const juce::ScopedLock request (requestLock);
    startLoad (path, *records, SampleQuestions::never, SessionChange::changed);
}

void CNSP::runLoadJob (const juce::String& path, const juce::MemoryBlock& state, SampleQuestions questions, SessionChange change)
{
    // The cursor is shown over the editor's window, and only a window on screen needs it.
    const bool editorShows = editorVisible.load();
    if (editorShows)
        messageThread.post ([this] { showWaitCursor (true); });

    CMissingSampleList missing;
    askForSamples = questions == SampleQuestions::whileEditorShows;
    bool succeeded = false;
    {
        const std::lock_guard model (modelLock);
        suspendProcessing (true);   // waits for a running block
        engine.setBusy (true);
        succeeded = engine.readInstrumentFile (CPathText::toBytes (path), &missing);
        engine.setBusy (false);
        if (succeeded)
        {
            setLoadedPath (path);
            // Still suspended: no block plays the new instrument before its session settings.
            applySessionState (state);
        }
        noteLoadOutcome (path, succeeded);
        suspendProcessing (false);
    }
    takeOverSampleRate();
    {
        const juce::ScopedLock guard (textLock);
        missingSamples = succeeded ? missing.files : juce::StringArray();
        missingCount.store (missingSamples.size());
    }

    if (editorShows)
        messageThread.post ([this] { showWaitCursor (false); });

    loadSucceeded.store (succeeded);
    ++loadsFinished;   // before the flag: an editor that sees the load ended sees it counted
    loadInProgress.store (false);

    // Posted, not awaited: the report needs nothing from this thread, and a message thread
    // that is busy or gone then cannot hold up the next job.
    const juce::String report = succeeded ? unreadableSamplesReport (missing.unreadable) : loadFailedReport (path);
    messageThread.post ([this, succeeded, report, change] { onLoadFinished (succeeded, report, change); });
}

void CNSP::showWaitCursor (bool shown)
{
    waitCursorShown = shown;
    userInterface->showWaitCursor (shown);
}

void CNSP::runStateJob (const juce::MemoryBlock& state)
{
    {
        const std::lock_guard model (modelLock);
        const juce::ScopedLock audio (getCallbackLock());
        applySessionState (state);
    }
    takeOverSampleRate();
    // The restored fields, to the host's parameters; the host's session already holds them.
    messageThread.post ([this] { reportSettingsToHost(); });
}

void CNSP::takeOverSampleRate()
{
    // prepareToPlay stores the rate before it tries the instrument, so a rate it could not
    // apply while the job held the instrument is seen here.
    if (hostSampleRate.load() == engine.getSampleRate())
        return;
    const std::lock_guard model (modelLock);
    const juce::ScopedLock audio (getCallbackLock());
    engine.setSampleRate (hostSampleRate.load());
}

void CNSP::onLoadFinished (bool succeeded, const juce::String& report, SessionChange change)
{
    {
        // Kept for the editor to show once it is on screen, now or when it next opens: a
        // box opened with no editor would have no one to answer it, or no screen at all.
        const juce::ScopedLock guard (textLock);
        loadFailureReport = report;
    }
    if (succeeded)
    {
        // Whether or not an editor is open: the host shows and saves the parameters.
        reportSettingsToHost();
        if (change == SessionChange::changed)
            updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
    }

    // Only here, on the message thread, may the editor pointer be read.
    auto* editor = dynamic_cast<CNSPGUI*> (getActiveEditor());
    if (editor == nullptr)
        return;
    editor->loadFinished (succeeded);
    if (succeeded)
        updateHostDisplay (ChangeDetails().withProgramChanged (true).withParameterInfoChanged (true).withLatencyChanged (true));
}

juce::String CNSP::takeLoadFailureReport()
{
    const juce::ScopedLock guard (textLock);
    return std::exchange (loadFailureReport, {});
}

juce::StringArray CNSP::getMissingSamples() const
{
    const juce::ScopedLock guard (textLock);
    return missingSamples;
}

void CNSP::scanInstrumentsFolder (const juce::String& searchPath)
{
    {
        const juce::ScopedLock guard (textLock);
        instrumentsFolder = searchPath;
    }

    juce::StringArray found;
    CFileSearch::forEachFileBelow (CFileSearch::splitSearchPath (searchPath), "*.nse", [&found] (const juce::File& file) {
        found.add (file.getFullPathName());
        return true;
    });
    // Natural order, letter case ignored: "Piano 2" before "Piano 10".
    std::stable_sort (found.begin(), found.end(), [] (const juce::String& a, const juce::String& b) {
        return a.toUpperCase().compareNatural (b.toUpperCase()) < 0;
    });

    auto list = std::make_shared<CInstrumentList>();
    for (const auto& path : found)
    {
        const auto info = readInstrumentInfo (CPathText::toBytes (path));
        vendorName = info ? CModelText::toJuce (info->vendor) : juce::String();
        if (! info || info->vendor.empty())
            continue;
        list->files.add (path);
        list->names.add (CModelText::toJuce (info->name));
    }

    const bool foundAny = ! list->files.isEmpty();
    {
        const juce::ScopedLock guard (textLock);
        instruments = std::move (list);
    }

    tellHostProgramsChanged();
    if (foundAny)
    {
        loadInstrument (0, {}, {}, false);
        settingsFile->setValue (CPluginSettings::instrumentsFolderKey(), searchPath);
        settingsFile->saveIfNeeded();
    }
}

juce::String CNSP::locateMissingSample (const juce::String& path)
{
    const juce::String fileName = sampleFileName (path);
    if (fileName.isEmpty())
        return {};   // no name to look for, nothing to ask the user

    if (auto found = CFileSearch::findFirstBelow (parentFolderOf (path), fileName); found.isNotEmpty())
        return found;

    const juce::String stored = settingsFile->getValue (CPluginSettings::missingFolderKey);
    if (auto found = CFileSearch::findInSearchPath (stored, fileName); found.isNotEmpty())
        return found;

    // Nobody can answer a chooser while no editor is on screen: while the plug-in is being
    // created, scanned by a host or restored with its session. The sample stays missing
    // and the editor offers to locate it later.
    if (! askForSamples || ! editorVisible.load())
        return {};

    const auto chosen = messageThread.ask ([this, title = locateTitle + fileName, start = folderToStartIn (stored)] (auto reply) {
        userInterface->chooseFolder (title, start, [this, reply] (const juce::File& folder) {
            if (folder != juce::File())
                settingsFile->setValue (CPluginSettings::missingFolderKey, folder.getFullPathName());
            reply->answer (folder.getFullPathName());
        });
    });
    if (! chosen || chosen->isEmpty())
        return {};
    return CFileSearch::findFirstBelow ({ *chosen }, fileName);
}

void CNSP::locateMissingSamples()
{
    const auto missing = getMissingSamples();
    if (missing.isEmpty())
        return;
    const juce::String stored = settingsFile->getValue (CPluginSettings::missingFolderKey);
    userInterface->chooseFolder (locateTitle + sampleFileName (missing[0]), folderToStartIn (stored),
                                 [this] (const juce::File& folder) {
                                     if (folder == juce::File())
                                         return;
                                     settingsFile->setValue (CPluginSettings::missingFolderKey, folder.getFullPathName());
                                     reloadInstrument();
                                 });
}
