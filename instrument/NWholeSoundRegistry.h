#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

// What identifies the whole data of a sound: where it is read from, the sample type it is
// read as, and its channel and frame counts.
struct NWholeSoundKey
{
    std::string path;        // the WAV file read; empty for an embedded sample
    uintptr_t file = 0;      // the instrument file holding an embedded sample (its identity); 0 for a WAV file
    uint64_t position = 0;   // the embedded sample's block position in that file
    bool sixteenBit = true;
    int32_t channels = 0;
    uint64_t frames = 0;

    auto operator<=> (const NWholeSoundKey&) const = default;
};

// The whole-sound data that memory zones have read during one instrument read, so that
// zones reading the same sound hold one immutable copy. Entries do not keep the data alive:
// the zones own it, and the last zone to let go frees it. Sharing is open only inside a
// Session, which forgets every entry when it begins and when it ends, so the next read
// reads the files again.
//
// The loader's alone (engine busy); the audio thread never touches it, and never holds the
// last reference to data, so it never frees any.
class NWholeSoundRegistry
{
public:
    template <class Sample>
    using Data = std::shared_ptr<const std::vector<Sample>>;

    // Opens sharing for the lifetime of the object (one instrument read).
    class Session
    {
    public:
        // [loader]
        explicit Session (NWholeSoundRegistry& registry);
        ~Session();   // [loader]
        Session (const Session&) = delete;
        Session& operator= (const Session&) = delete;

    private:
        NWholeSoundRegistry& registry;
    };

    // [loader] The data published under key and still held by a zone; none outside a
    // session.
    template <class Sample>
    Data<Sample> find (const NWholeSoundKey& key) const;

    // [loader; allocates] Offers data that holds every frame of the sound under key to
    // the zones that read it later in the session; nothing outside a session.
    template <class Sample>
    void publish (const NWholeSoundKey& key, const Data<Sample>& data);

private:
    template <class Sample>
    using Entries = std::map<NWholeSoundKey, std::weak_ptr<const std::vector<Sample>>>;

    void reset (bool openSharing);

    bool sharing = false;
    std::tuple<Entries<int16_t>, Entries<float>> entries;
};
