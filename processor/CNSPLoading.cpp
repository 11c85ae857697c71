// The processor's instrument loading: load requests, the loader thread's jobs, the folder
// scan that builds the program list, and the search for sample files that have moved.
#include "processor/CNSP.h"

#include "editor/CNSPGUI.h"
#include "instrument/NInstrumentInfo.h"
#include "processor/CFileSearch.h"
#include "processor/CModuleLocation.h"
#include "processor/CPluginSettings.h"

#include <algorithm>

namespace
{
// Message box text of a failed load, followed by the path.
constexpr const char* loadFailedText = "Unable to load this instrument: ";
constexpr const char* locateTitle = "Locate Sample Folder for ";
// How long a new request waits for the running job before queueing behind it.
constexpr int runningJobWaitMs = 1000;

std::string utf8 (const juce::String& text)
{
    return text.toStdString();
}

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

    if (path.isNotEmpty() && path != getRequestedPath())
    {
        std::string unusedVendor;
        loadingColour.store (readInstrumentInfo (utf8 (path), unusedVendor, true));
        loadInProgress.store (true);
        {
            const juce::ScopedLock guard (textLock);
            requestedPath = path;
        }
        setPendingSession (path, state);
        ++loadsStarted;
        loadFraction.store (0.0f, std::memory_order_relaxed);
        callEditor ([colour = juce::Colour (loadingColour.load())] (CNSPGUI& editor) { editor.loadStarted (colour); });

        loaderPool.removeAllJobs (false, runningJobWaitMs);
        loaderPool.addJob ([this, path, state] { runLoadJob (path, state); });
    }
    else if (applyIfSame && state.getSize() > 0)
    {
        setPendingSession (path, state);
        loaderPool.addJob ([this, state] { runStateJob (state); });
    }
}

void CNSP::runLoadJob (const juce::String& path, const juce::MemoryBlock& state)
{
    messageThread.post ([this] { showWaitCursor (true); });

    bool succeeded = false;
    {
        const std::lock_guard model (modelLock);
        suspendProcessing (true);   // waits for a running block
        engine.setBusy (true);
        succeeded = engine.readInstrumentFile (utf8 (path));
        engine.setBusy (false);
        if (succeeded)
        {
            setLoadedPath (path);
            // Still suspended: no block plays the new instrument before its session settings.
            applySessionState (state);
        }
        suspendProcessing (false);
    }
    takeOverSampleRate();

    messageThread.post ([this] { showWaitCursor (false); });

    loadSucceeded.store (succeeded);
    loadInProgress.store (false);
    ++loadsFinished;

    // Posted, not awaited: the report needs nothing from this thread, and a message thread
    // that is busy or gone then cannot hold up the next job.
    messageThread.post ([this, succeeded, path] { onLoadFinished (succeeded, path); });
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

void CNSP::onLoadFinished (bool succeeded, const juce::String& path)
{
    // Only here, on the message thread, may the editor pointer be read.
    auto* editor = dynamic_cast<CNSPGUI*> (getActiveEditor());
    if (editor == nullptr)
        return;
    editor->loadFinished (succeeded);
    if (succeeded)
        updateHostDisplay (ChangeDetails().withProgramChanged (true).withParameterInfoChanged (true).withLatencyChanged (true));
    else
        userInterface->showMessage (pluginName, loadFailedText + path);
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
        std::string vendor;
        readInstrumentInfo (utf8 (path), vendor, true);
        vendorName = juce::String::fromUTF8 (vendor.c_str());
        if (vendor.empty())
            continue;
        std::string name;
        readInstrumentInfo (utf8 (path), name, false);
        list->files.add (path);
        list->names.add (juce::String::fromUTF8 (name.c_str()));
    }

    const bool foundAny = ! list->files.isEmpty();
    {
        const juce::ScopedLock guard (textLock);
        instruments = std::move (list);
    }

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

    const juce::File start = juce::File::isAbsolutePath (stored) ? juce::File (stored) : juce::File();
    const auto chosen = messageThread.ask ([this, title = locateTitle + fileName, start] (auto reply) {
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
