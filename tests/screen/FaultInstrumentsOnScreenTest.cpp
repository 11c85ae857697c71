// The faults users meet, in a real host on a display: a library copied without its samples,
// a broken panel layout, a damaged panel picture, an instrument file cut off. Each is the
// first instrument the plug-in loads while it is created; its editor must open and close in
// time, and what went wrong must reach the user through that editor, never before it.
#include "FaultInstruments.h"

#include "instrument/NDefaultLayout.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

using namespace screentest;

namespace
{
// Ends the test program with a message when a step takes longer than a host would wait:
// a hang would otherwise hold the whole suite until its time-out, saying nothing.
class Watchdog
{
public:
    Watchdog (std::string what, std::chrono::seconds limit)
        : thread ([this, what = std::move (what), limit] {
              std::unique_lock lock (mutex);
              if (! woken.wait_for (lock, limit, [this] { return done; }))
              {
                  std::fprintf (stderr, "HUNG: %s took longer than %d s\n", what.c_str(), static_cast<int> (limit.count()));
                  std::_Exit (3);
              }
          })
    {
    }

    ~Watchdog()
    {
        {
            const std::lock_guard lock (mutex);
            done = true;
        }
        woken.notify_all();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable woken;
    bool done = false;
    std::thread thread;
};

const juce::Colour missingBarColour { 0xff602020 };

juce::MemoryBlock damagedPicture()
{
    juce::MemoryBlock bytes (pngBytes (solid (64, 64, juce::Colours::red)));
    for (size_t i = 16; i < bytes.getSize(); ++i)
        bytes[i] = static_cast<char> (i * 7);   // a PNG signature, then noise
    return bytes;
}

struct Fault
{
    const char* name;
    std::function<void (const fs::path&)> write;
    juce::String boxTitle;   // the box the user is shown; empty: none
    bool missingBar = false;
};

class FaultInstrumentsOnScreen : public EditorOnScreen
{
protected:
    // Creates the plug-in, which loads the instrument of the folder, and opens its editor.
    void openEditorOnInstrument()
    {
        auto loaded = nsp::loadVst3Bundle (installed.bundle, sampleRate, blockSize);
        ASSERT_NE (loaded.instance, nullptr) << loaded.error;
        instance = std::move (loaded.instance);
        instance->prepareToPlay (sampleRate, blockSize);
        screen.moveTo ({ 0, 0 });
        editor.reset (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (editorOrigin);
        editor->addToDesktop (0);
        editor->setVisible (true);
        ASSERT_TRUE (pumpUntil ([&] { return editor->isShowing() && ! editor->getLocalBounds().isEmpty(); }));
    }

    bool windowShown (const juce::String& title, int timeoutMs = 5000)
    {
        return pumpUntil ([&] { return screen.windowTitles().contains (title); }, timeoutMs);
    }

    // The user reads the box and presses Return.
    void dismiss (const juce::String& title)
    {
        ASSERT_TRUE (screen.focusWindowTitled (title));
        pump (100);
        screen.pressKey ("Return");
        EXPECT_TRUE (pumpUntil ([&] { return ! screen.windowTitles().contains (title); })) << title << " closes on Return";
    }

    void closeEditorAndPlugIn()
    {
        editor.reset();
        instance.reset();
        pump (100);
    }
};
} // namespace

TEST_F (FaultInstrumentsOnScreen, EachFaultOpensTheEditorInTimeAndReachesTheUserThroughIt)
{
    const Fault faults[] {
        { "missing samples", writeMissingSamples, {}, true },
        { "empty layout", [] (const fs::path& f) { writeWithLayout (f, ""); }, "Layout XML Format Error" },
        { "layout that is not XML", [] (const fs::path& f) { writeWithLayout (f, "<player><knob"); }, "Layout XML Format Error" },
        { "layout without a player", [] (const fs::path& f) { writeWithLayout (f, "<layout/>"); }, "Nelvaro Sampler Player" },
        { "damaged panel picture", [] (const fs::path& f) { writeWithLayout (f, "<player/>", damagedPicture()); }, {} },
        { "instrument file cut off", writeCutOff, "Demo - Velmora" },
    };

    for (const auto& fault : faults)
    {
        SCOPED_TRACE (fault.name);
        fs::remove_all (instruments);
        fs::create_directories (instruments);
        fault.write (instruments);

        const Watchdog watchdog (std::string ("the editor of \"") + fault.name + "\"", std::chrono::seconds (60));
        openEditorOnInstrument();
        if (HasFatalFailure())
            return;

        const auto name = juce::String ("fault-") + juce::String (fault.name).replaceCharacter (' ', '-');
        if (fault.boxTitle.isNotEmpty())
        {
            EXPECT_TRUE (windowShown (fault.boxTitle)) << "the box \"" << fault.boxTitle << "\" once the editor is on screen";
            shoot (name);
            dismiss (fault.boxTitle);
        }
        else
        {
            pump (500);
            shoot (name);
        }
        EXPECT_EQ (screen.windowTitles().size(), 1) << "no box beyond the expected one: " << screen.windowTitles().joinIntoString (", ");

        EXPECT_EQ (editor->getLocalBounds(), juce::Rectangle<int> (0, 0, 600, 250)) << "the panel keeps the window's size";
        const auto bar = juce::Rectangle<int> (0, editor->getHeight() - 28, editor->getWidth(), 28);
        if (fault.missingBar)
            expectOnScreen (name, { { "the strip that says samples are missing", showsMoreThan (0.5f, bar, missingBarColour, 8) } });
        else
            expectOnScreen (name, { { "no missing-sample strip", showsNone (bar, missingBarColour, 8) } });

        closeEditorAndPlugIn();
    }
}

TEST_F (FaultInstrumentsOnScreen, TheStripOfMissingSamplesAsksForTheirFolderWhenTheUserClicksIt)
{
    writeMissingSamples (instruments);
    const Watchdog watchdog ("locating missing samples", std::chrono::seconds (60));
    openEditorOnInstrument();
    expectOnScreen ("fault-missing-samples-strip", { { "the strip", showsMoreThan (0.5f, { 0, editor->getHeight() - 28, editor->getWidth(), 28 },
                                                                              missingBarColour, 8) } });
    EXPECT_EQ (screen.windowTitles().size(), 1) << "nothing asked before the user acts";

    click ({ editor->getWidth() - 90, editor->getHeight() - 14 });   // "Locate Sample Folder..."
    EXPECT_TRUE (windowShown ("Locate Sample Folder for gone.wav"));
    closeEditorAndPlugIn();
    EXPECT_FALSE (screen.windowTitles().contains ("Locate Sample Folder for gone.wav")) << "the chooser goes with the plug-in";
}

TEST_F (FaultInstrumentsOnScreen, APanelWhoseLayoutCannotBeReadStillReachesTheFoldersOtherInstrumentsAndOtherFolders)
{
    const std::string defaultText (defaultLayoutXml);
    const struct
    {
        const char* name;
        std::string layout;
    } cases[] {
        { "empty", "" },
        { "not-xml", "<player><knob" },
        { "cut-off", defaultText.substr (0, defaultText.size() / 2) },
    };
    const juce::Rectangle<int> menuButton { 350, 10, 112, 24 }, chooseFolder { 470, 10, 118, 24 };
    const juce::Colour buttonFace { 0xffd2cfcf };   // the middle of the look-and-feel's light button
    const juce::String boxTitle ("Layout XML Format Error");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        fs::remove_all (instruments);
        fs::create_directories (instruments);
        writeWithLayout (instruments, c.layout);
        writeInstrumentWithLayout (instruments / "other.nse", "<player width=\"400\" height=\"200\"/>", {});
        const Watchdog watchdog (std::string ("the fallback panel of \"") + c.name + "\"", std::chrono::seconds (60));

        // The error box still shows; behind it, the strip with the menu and the folder chooser.
        openEditorOnInstrument();
        ASSERT_TRUE (windowShown (boxTitle));
        dismiss (boxTitle);
        expectOnScreen (juce::String ("fallback-") + c.name, {
            { "the instrument menu's button", showsMoreThan (0.5f, menuButton, buttonFace, 36) },
            { "the \"Choose folder...\" button", showsMoreThan (0.5f, chooseFolder, buttonFace, 36) },
        });
        click (chooseFolder.getCentre());
        EXPECT_TRUE (windowShown ("Locate instrument folder")) << "the folder chooser opens";
        closeEditorAndPlugIn();

        // The menu lists both instruments of the folder; the second loads.
        openEditorOnInstrument();
        ASSERT_TRUE (windowShown (boxTitle));
        dismiss (boxTitle);
        ASSERT_TRUE (pickFromInstrumentMenu (menuButton.getCentre(), 1, 2, juce::String ("fallback-menu-") + c.name)) << "the menu opens";
        EXPECT_TRUE (pumpUntil ([&] { return editor->getLocalBounds() == juce::Rectangle<int> (0, 0, 400, 200); }))
            << "the other instrument's panel";
        closeEditorAndPlugIn();
    }
}
