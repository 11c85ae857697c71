// The built LV2 bundle in a small host on lilv, as LV2 hosts load it: instantiated with the
// features it requires, fed MIDI as an atom sequence, its audio read from its output ports,
// and its state saved and restored through the LV2 state interface.
#include "instrument/NInstrumentWriter.h"

#include "InstrumentDocuments.h"
#include "TempFolder.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr double sampleRate = 44100.0;
constexpr uint32_t blockFrames = 512;
constexpr size_t atomCapacity = 8192;
constexpr int32_t manualSelectMode = 5;   // groups stay as the instrument sets them

// The test instrument: keys below 64 play on output pair 1, keys from 64 on pair 2.
void writeTwoPairInstrument (const fs::path& folder)
{
    fs::create_directories (folder);
    NInstrumentDocument document = nsetest::testDocument();
    document.name = "LV2 Test";
    for (int pair = 0; pair < 2; ++pair)
    {
        NGroupDocument group = nsetest::testGroup ("Pair " + std::to_string (pair + 1), 1);
        group.settings.selectMode = manualSelectMode;
        group.settings.outputPair = pair;
        NZoneDocument zone = nsetest::testZone ("tone.wav", pair * 64, pair * 64 + 63, {}, 2000);
        zone.settings.rootKey = 60;
        group.zones.push_back (zone);
        document.groups.push_back (group);
    }
    ASSERT_TRUE (riff::writeFile (folder / "tone.wav", nsetest::testWave (1, 2000, 1)));
    ASSERT_TRUE (writeInstrumentFile ((folder / "LV2 Test.nse").string(), document));
}

// An environment variable set for the life of this object.
class ScopedVariable
{
public:
    ScopedVariable (const char* variableName, const std::string& value) : name (variableName)
    {
        if (const char* old = std::getenv (name))
            previous = old;
        setenv (name, value.c_str(), 1);
    }
    ~ScopedVariable() { previous.empty() ? unsetenv (name) : setenv (name, previous.c_str(), 1); }

private:
    const char* name;
    std::string previous;
};

// The URID map every LV2 host gives its plug-ins.
class UridMap
{
public:
    LV2_URID map (const char* uri)
    {
        auto [it, added] = ids.try_emplace (uri, static_cast<LV2_URID> (ids.size() + 1));
        if (added)
            uris.push_back (it->first);
        return it->second;
    }

    const char* unmap (LV2_URID id) const { return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr; }

    LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };
    LV2_URID_Unmap unmapFeature { this, [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<UridMap*> (h)->unmap (id); } };

private:
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

struct MidiEvent
{
    uint32_t frame;
    std::vector<uint8_t> bytes;
};

// The built bundle loaded into a lilv world, with the features its instances need.
class Lv2Host
{
public:
    Lv2Host()
    {
        world = lilv_world_new();
        LilvNode* bundle = lilv_new_file_uri (world, nullptr, (fs::path (NSP_LV2_BUNDLE) / "").c_str());
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);
        LilvNode* uri = lilv_new_uri (world, NSP_LV2_URI);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);

        maxBlock = static_cast<int32_t> (blockFrames);
        options = { { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urids.map (LV2_ATOM__Int), &maxBlock },
                    { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), urids.map (LV2_ATOM__Int), &minBlock },
                    { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        featureList = { { LV2_URID__map, &urids.mapFeature },
                        { LV2_URID__unmap, &urids.unmapFeature },
                        { LV2_OPTIONS__options, options.data() },
                        { LV2_BUF_SIZE__boundedBlockLength, nullptr } };
        for (auto& f : featureList)
            features.push_back (&f);
        features.push_back (nullptr);
    }

    ~Lv2Host() { lilv_world_free (world); }

    Lv2Host (const Lv2Host&) = delete;
    Lv2Host& operator= (const Lv2Host&) = delete;

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    UridMap urids;
    std::vector<const LV2_Feature*> features;

private:
    int32_t maxBlock = 0, minBlock = 1;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> featureList;
};

// One running instance with a buffer on every port: control inputs at their defaults, the
// MIDI input an atom sequence, and the stereo outputs in port order.
class Lv2Instance
{
public:
    explicit Lv2Instance (Lv2Host& h) : host (h)
    {
        instance = lilv_plugin_instantiate (host.plugin, sampleRate, host.features.data());
        if (instance == nullptr)
            return;
        LilvNode* audioClass = lilv_new_uri (host.world, LV2_CORE__AudioPort);
        LilvNode* atomClass = lilv_new_uri (host.world, LV2_ATOM__AtomPort);
        LilvNode* controlClass = lilv_new_uri (host.world, LV2_CORE__ControlPort);
        LilvNode* inputClass = lilv_new_uri (host.world, LV2_CORE__InputPort);

        const uint32_t ports = lilv_plugin_get_num_ports (host.plugin);
        controls.resize (ports, 0.0f);
        std::vector<float> defaults (ports, 0.0f);
        lilv_plugin_get_port_ranges_float (host.plugin, nullptr, nullptr, defaults.data());
        for (uint32_t i = 0; i < ports; ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (host.plugin, i);
            const bool input = lilv_port_is_a (host.plugin, port, inputClass);
            if (lilv_port_is_a (host.plugin, port, audioClass))
            {
                outputs.emplace_back (blockFrames, 0.0f);
                lilv_instance_connect_port (instance, i, outputs.back().data());
            }
            else if (lilv_port_is_a (host.plugin, port, atomClass))
            {
                auto& buffer = input ? midiIn : atomOut;
                buffer.assign (atomCapacity / sizeof (uint64_t), 0);
                lilv_instance_connect_port (instance, i, buffer.data());
            }
            else if (lilv_port_is_a (host.plugin, port, controlClass))
            {
                controls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
                lilv_instance_connect_port (instance, i, &controls[i]);
            }
        }
        lilv_node_free (audioClass);
        lilv_node_free (atomClass);
        lilv_node_free (controlClass);
        lilv_node_free (inputClass);
        lilv_instance_activate (instance);
    }

    ~Lv2Instance()
    {
        if (instance == nullptr)
            return;
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }

    Lv2Instance (const Lv2Instance&) = delete;
    Lv2Instance& operator= (const Lv2Instance&) = delete;

    bool valid() const { return instance != nullptr && outputs.size() == 32; }

    // One block with these events; the outputs hold its audio afterwards.
    void run (const std::vector<MidiEvent>& events = {})
    {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (midiIn.data());
        sequence->atom.type = host.urids.map (LV2_ATOM__Sequence);
        sequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
        sequence->body.unit = 0;
        sequence->body.pad = 0;
        const LV2_URID midiType = host.urids.map (LV2_MIDI__MidiEvent);
        for (const auto& e : events)
        {
            std::vector<uint8_t> raw (sizeof (LV2_Atom_Event) + e.bytes.size());
            auto* event = reinterpret_cast<LV2_Atom_Event*> (raw.data());
            event->time.frames = e.frame;
            event->body.size = static_cast<uint32_t> (e.bytes.size());
            event->body.type = midiType;
            std::copy (e.bytes.begin(), e.bytes.end(), raw.begin() + sizeof (LV2_Atom_Event));
            lv2_atom_sequence_append_event (sequence, atomCapacity, event);
        }
        if (! atomOut.empty())
        {
            auto* out = reinterpret_cast<LV2_Atom_Sequence*> (atomOut.data());
            out->atom.type = 0;
            out->atom.size = atomCapacity - sizeof (LV2_Atom);
        }
        lilv_instance_run (instance, blockFrames);
    }

    // The first frame at which output pair `pair` is not silent; blockFrames when none is.
    uint32_t firstSoundingFrame (int pair) const
    {
        for (uint32_t f = 0; f < blockFrames; ++f)
            if (outputs[2 * pair][f] != 0.0f || outputs[2 * pair + 1][f] != 0.0f)
                return f;
        return blockFrames;
    }

    // Plays a probe note until the instrument answers, then silences it; false when no
    // instrument is there to answer (the load runs on the plug-in's own thread).
    bool waitForInstrument()
    {
        for (int attempt = 0; attempt < 500; ++attempt)
        {
            run ({ { 0, { 0x90, 60, 100 } } });
            const bool sounding = firstSoundingFrame (0) < blockFrames;
            run ({ { 0, { 0xB0, 120, 0 } } });   // all sound off
            if (sounding)
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        return false;
    }

    Lv2Host& host;
    LilvInstance* instance = nullptr;
    std::vector<std::vector<float>> outputs;

private:
    std::vector<float> controls;
    std::vector<uint64_t> midiIn, atomOut;   // 64-bit words: atoms are 8-byte aligned
};

// The block the tests measure: key 60 at frame 100 (pair 1) and key 70 at frame 300 (pair 2).
const std::vector<MidiEvent> measuredNotes { { 100, { 0x90, 60, 100 } }, { 300, { 0x90, 70, 100 } } };

class Lv2Hosted : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (host.plugin, nullptr) << "no " << NSP_LV2_URI << " in " << NSP_LV2_BUNDLE;
        writeTwoPairInstrument (library);
    }

    // The folder where the plug-in finds its user's instruments.
    TempFolder home;
    ScopedVariable homeVariable { "HOME", home.file ("home").string() };
    ScopedVariable configHome { "XDG_CONFIG_HOME", home.file ("config").string() };
    ScopedVariable dataHome { "XDG_DATA_HOME", home.file ("data").string() };
    ScopedVariable dataDirs { "XDG_DATA_DIRS", home.file ("none").string() };
    fs::path library = home.file ("data/Qarsten Instrument Sounds/Demo - Velmora/Instruments");
    Lv2Host host;
};
}

TEST_F (Lv2Hosted, notesSoundFromTheirSampleOffsetsOnTheirGroupsOutputPairs)
{
    Lv2Instance plugin (host);
    ASSERT_TRUE (plugin.valid());
    ASSERT_TRUE (plugin.waitForInstrument()) << "the instrument of the user's data folder never played";
    plugin.run();   // the silenced probe's last block

    plugin.run (measuredNotes);
    EXPECT_GE (plugin.firstSoundingFrame (0), 100u);
    EXPECT_LE (plugin.firstSoundingFrame (0), 102u);
    EXPECT_GE (plugin.firstSoundingFrame (1), 300u);
    EXPECT_LE (plugin.firstSoundingFrame (1), 302u);
    for (int pair = 2; pair < 16; ++pair)
        EXPECT_EQ (plugin.firstSoundingFrame (pair), blockFrames) << "pair " << pair + 1;
}

TEST_F (Lv2Hosted, stateSavedThroughTheStateInterfaceRestoresTheInstrumentAndItsSettings)
{
    LilvState* state = nullptr;
    std::vector<std::vector<float>> original;
    {
        Lv2Instance plugin (host);
        ASSERT_TRUE (plugin.valid());
        ASSERT_TRUE (plugin.waitForInstrument());
        plugin.run ({ { 0, { 0xB0, 7, 40 } } });   // volume down: a setting the state must carry
        for (int i = 0; i < 20; ++i)
            plugin.run();   // the volume's smoothing settles
        plugin.run (measuredNotes);
        original = plugin.outputs;
        state = lilv_state_new_from_instance (host.plugin, plugin.instance, &host.urids.mapFeature, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, nullptr,
                                              static_cast<uint32_t> (LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE), host.features.data());
    }
    ASSERT_NE (state, nullptr);

    // The instrument stays where it is, but a new instance no longer finds it by itself.
    ScopedVariable elsewhere ("XDG_DATA_HOME", home.file ("empty").string());
    Lv2Instance restored (host);
    ASSERT_TRUE (restored.valid());
    restored.run (measuredNotes);
    EXPECT_EQ (restored.firstSoundingFrame (0), blockFrames) << "no instrument before the restore";

    lilv_state_restore (state, restored.instance, nullptr, nullptr, 0, host.features.data());
    lilv_state_free (state);
    ASSERT_TRUE (restored.waitForInstrument()) << "the restored state did not load its instrument";
    for (int i = 0; i < 20; ++i)
        restored.run();
    restored.run (measuredNotes);

    for (int pair = 0; pair < 2; ++pair)
        for (int side = 0; side < 2; ++side)
            for (uint32_t f = 0; f < blockFrames; ++f)
                ASSERT_NEAR (restored.outputs[2 * pair + side][f], original[2 * pair + side][f], 1.0e-6f)
                    << "pair " << pair + 1 << ", frame " << f;
}
