// The built LV2 bundle in a small host on lilv, as LV2 hosts load it: instantiated with the
// features it requires, fed MIDI and parameter changes as an atom sequence, its audio read
// from its output ports, the parameter values it reports read from its atom output, and its
// state saved and restored through the LV2 state interface.
#include "instrument/NInstrumentSettings.h"
#include "instrument/NInstrumentWriter.h"
#include "instrument/NSessionState.h"

#include "InstrumentDocuments.h"
#include "TempFolder.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr double sampleRate = 44100.0;
constexpr uint32_t blockFrames = 512;
constexpr size_t atomCapacity = 8192;

// The test instrument: keys below 64 play on output pair 1, keys from 64 on pair 2.
void writeTwoPairInstrument (const fs::path& folder)
{
    fs::create_directories (folder);
    NInstrumentDocument document = nsetest::testDocument();
    document.name = "LV2 Test";
    for (int pair = 0; pair < 2; ++pair)
    {
        NGroupDocument group = nsetest::testGroup ("Pair " + std::to_string (pair + 1), 1);
        group.settings.selectMode = NSelectMode::manual;   // groups stay as the instrument sets them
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

// The host parameters as an LV2 host addresses them, with the settings field each drives
// and the field's value for a value of the parameter.
struct Lv2Parameter
{
    const char* name;    // after the plug-in's URI and ":"
    const char* label;   // what hosts show
    float NInstrumentSettings::*field;
    float fieldScale;
};
const Lv2Parameter lv2Parameters[] = {
    { "gain", "Gain", &NInstrumentSettings::volume, 1.0f },
    { "pan", "Pan", &NInstrumentSettings::pan, 1.0f },
    { "reverb", "Reverb", &NInstrumentSettings::reverbAmount, 1.0f },
    { "glideTime", "Glide Time", &NInstrumentSettings::glideTime, 1000.0f },
    { "filterCutoff", "Filter Cutoff Frequency", &NInstrumentSettings::filterCutoff, 1.0f },
    { "lfoRate", "LFO Rate", &NInstrumentSettings::lfoRate, 1.0f },
    { "lfoDepth", "LFO Depth", &NInstrumentSettings::lfoDepth, 1.0f },
};

std::string parameterUri (const Lv2Parameter& p)
{
    return std::string (NSP_LV2_URI) + ":" + p.name;
}

// The bytes of a text written by JUCE's MemoryBlock::toBase64Encoding: the byte count, a
// dot, then six bits a character, least significant bit first.
std::vector<uint8_t> decodeFrameworkBase64 (const std::string& text)
{
    static const std::string alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const auto dot = text.find ('.');
    if (dot == std::string::npos)
        return {};
    std::vector<uint8_t> bytes (std::stoul (text.substr (0, dot)), 0);
    size_t bit = 0;
    for (size_t i = dot + 1; i < text.size(); ++i)
    {
        const auto value = alphabet.find (text[i]);
        for (int b = 0; b < 6 && value != std::string::npos; ++b, ++bit)
            if ((value >> b) & 1u && bit / 8 < bytes.size())
                bytes[bit / 8] |= static_cast<uint8_t> (1u << (bit % 8));
    }
    return bytes;
}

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

    // A parameter change the next block's input carries, as an LV2 host sends it.
    void setParameter (const std::string& uri, float value)
    {
        pendingSets.emplace_back (uri, value);
    }

    // The parameter values the last block's atom output reported, by URI.
    std::map<std::string, float> reportedParameters() const
    {
        std::map<std::string, float> reported;
        const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (atomOut.data());
        const LV2_URID set = host.urids.map (LV2_PATCH__Set), property = host.urids.map (LV2_PATCH__property),
                       value = host.urids.map (LV2_PATCH__value), floatType = host.urids.map (LV2_ATOM__Float);
        LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
        {
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype != set)
                continue;
            const LV2_Atom* key = nullptr;
            const LV2_Atom* number = nullptr;
            lv2_atom_object_get (object, property, &key, value, &number, 0);
            if (key != nullptr && number != nullptr && number->type == floatType)
                reported[host.urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (key)->body)]
                    = reinterpret_cast<const LV2_Atom_Float*> (number)->body;
        }
        return reported;
    }

    // The instrument settings of the session state the plug-in saves now, through the LV2
    // state interface, as a host saves its session.
    std::optional<NInstrumentSettings> savedSettings()
    {
        const auto* state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
        if (state == nullptr)
            return std::nullopt;
        std::string text;
        auto store = [] (LV2_State_Handle handle, uint32_t, const void* value, size_t size, uint32_t, uint32_t) {
            static_cast<std::string*> (handle)->assign (static_cast<const char*> (value), strnlen (static_cast<const char*> (value), size));
            return LV2_STATE_SUCCESS;
        };
        state->save (lilv_instance_get_handle (instance), store, &text, LV2_STATE_IS_POD, host.features.data());
        const auto block = decodeFrameworkBase64 (text);
        const auto session = splitSessionState (block.data(), block.size());
        if (! session)
            return std::nullopt;
        const auto records = parseSessionRecords (session->records.data(), session->records.size());
        if (! records)
            return std::nullopt;
        return records->settings;
    }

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
        appendPendingSets (*sequence);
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
    // The parameter changes asked for since the last block, as patch:Set objects at frame 0.
    void appendPendingSets (LV2_Atom_Sequence& sequence)
    {
        for (const auto& [uri, value] : pendingSets)
        {
            std::vector<uint64_t> raw (256 / sizeof (uint64_t), 0);
            LV2_Atom_Forge forge;
            lv2_atom_forge_init (&forge, &host.urids.mapFeature);
            lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (raw.data()), raw.size() * sizeof (uint64_t));
            LV2_Atom_Forge_Frame frame;
            lv2_atom_forge_object (&forge, &frame, 0, host.urids.map (LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, host.urids.map (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, host.urids.map (uri.c_str()));
            lv2_atom_forge_key (&forge, host.urids.map (LV2_PATCH__value));
            lv2_atom_forge_float (&forge, value);
            lv2_atom_forge_pop (&forge, &frame);

            const auto* object = reinterpret_cast<const LV2_Atom*> (raw.data());
            std::vector<uint64_t> eventWords ((sizeof (LV2_Atom_Event) + object->size + 7) / 8 + 1, 0);
            auto* event = reinterpret_cast<LV2_Atom_Event*> (eventWords.data());
            event->time.frames = 0;
            event->body = *object;
            std::memcpy (&event->body + 1, object + 1, object->size);
            lv2_atom_sequence_append_event (&sequence, atomCapacity, event);
        }
        pendingSets.clear();
    }

    std::vector<float> controls;
    std::vector<uint64_t> midiIn, atomOut;   // 64-bit words: atoms are 8-byte aligned
    std::vector<std::pair<std::string, float>> pendingSets;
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

TEST_F (Lv2Hosted, NotesSoundFromTheirSampleOffsetsOnTheirGroupsOutputPairs)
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

TEST_F (Lv2Hosted, StateSavedThroughTheStateInterfaceRestoresTheInstrumentAndItsSettings)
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

TEST_F (Lv2Hosted, LilvListsSevenParametersWithDistinctUrisNamedAfterThem)
{
    LilvNode* subject = lilv_new_uri (host.world, NSP_LV2_URI);
    lilv_world_load_resource (host.world, subject);   // the plug-in's own description, dsp.ttl
    LilvNode* writable = lilv_new_uri (host.world, LV2_PATCH__writable);
    LilvNode* label = lilv_new_uri (host.world, "http://www.w3.org/2000/01/rdf-schema#label");
    LilvNodes* parameters = lilv_world_find_nodes (host.world, subject, writable, nullptr);
    std::map<std::string, std::string> labels;
    LILV_FOREACH (nodes, i, parameters)
    {
        const LilvNode* parameter = lilv_nodes_get (parameters, i);
        LilvNode* name = lilv_world_get (host.world, parameter, label, nullptr);
        labels[lilv_node_as_uri (parameter)] = name != nullptr ? lilv_node_as_string (name) : "";
        lilv_node_free (name);
    }
    lilv_nodes_free (parameters);
    lilv_node_free (label);
    lilv_node_free (writable);
    lilv_node_free (subject);

    ASSERT_EQ (labels.size(), std::size (lv2Parameters));
    for (const auto& p : lv2Parameters)
        EXPECT_EQ (labels[parameterUri (p)], p.label) << parameterUri (p);
}

// Parameters whose URIs collided all drove one field, whatever the host set.
TEST_F (Lv2Hosted, EachParameterTheHostSetsReachesItsOwnField)
{
    Lv2Instance plugin (host);
    ASSERT_TRUE (plugin.valid());
    ASSERT_TRUE (plugin.waitForInstrument());

    // Values inside every range, each parameter's its own, none a default.
    const float values[] = { -20.0f, -0.5f, 0.25f, 0.3f, 0.4f, 3.5f, 0.6f };
    for (size_t i = 0; i < std::size (lv2Parameters); ++i)
        plugin.setParameter (parameterUri (lv2Parameters[i]), values[i]);
    plugin.run();

    const auto settings = plugin.savedSettings();
    ASSERT_TRUE (settings.has_value());
    for (size_t i = 0; i < std::size (lv2Parameters); ++i)
        EXPECT_NEAR ((*settings).*(lv2Parameters[i].field), values[i] * lv2Parameters[i].fieldScale, 1.0e-3f)
            << lv2Parameters[i].name;
}

// A restored session played its own settings while the host showed the defaults.
TEST_F (Lv2Hosted, ARestoredSessionReportsItsSettingsToTheHost)
{
    LilvState* state = nullptr;
    {
        Lv2Instance plugin (host);
        ASSERT_TRUE (plugin.valid());
        ASSERT_TRUE (plugin.waitForInstrument());
        plugin.setParameter (std::string (NSP_LV2_URI) + ":gain", -20.0f);
        plugin.setParameter (std::string (NSP_LV2_URI) + ":reverb", 0.36f);
        plugin.run();
        state = lilv_state_new_from_instance (host.plugin, plugin.instance, &host.urids.mapFeature, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, nullptr,
                                              static_cast<uint32_t> (LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE), host.features.data());
    }
    ASSERT_NE (state, nullptr);

    Lv2Instance restored (host);
    ASSERT_TRUE (restored.valid());
    ASSERT_TRUE (restored.waitForInstrument());
    lilv_state_restore (state, restored.instance, nullptr, nullptr, 0, host.features.data());
    lilv_state_free (state);

    // The restore loads on the plug-in's own thread and reports from its message thread.
    std::map<std::string, float> reported;
    for (int attempt = 0; attempt < 500 && reported.size() < 2; ++attempt)
    {
        restored.run();
        for (const auto& [uri, value] : restored.reportedParameters())
            if (uri == std::string (NSP_LV2_URI) + ":gain" || uri == std::string (NSP_LV2_URI) + ":reverb")
                reported[uri] = value;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    EXPECT_NEAR (reported[std::string (NSP_LV2_URI) + ":gain"], -20.0f, 1.0e-3f);
    EXPECT_NEAR (reported[std::string (NSP_LV2_URI) + ":reverb"], 0.36f, 1.0e-4f);
}
