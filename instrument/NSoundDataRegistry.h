#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

// What identifies sample data read from a sound: where it is read from, the sample type it
// is read as, its channel and frame counts, and which frames: the whole sound, or a preload
// of preloadFrames frames from preloadStart with the loop loopStart..loopEnd unrolled.
struct NSoundDataKey
{
    std::string path;        // the WAV file read; empty for an embedded sample
    uintptr_t file = 0;      // the instrument file holding an embedded sample (its identity); 0 for a WAV file
    uint64_t position = 0;   // the embedded sample's block position in that file
    bool sixteenBit = true;
    int32_t channels = 0;
    uint64_t frames = 0;
    uint64_t preloadFrames = 0;   // 0 for the whole sound
    uint64_t preloadStart = 0;
    uint64_t loopStart = 0;       // both 0 when no loop is unrolled
    uint64_t loopEnd = 0;

    auto operator<=> (const NSoundDataKey&) const = default;
};

// The sample data that zones have read during one instrument read (whole sounds in memory
// mode, preloads when streaming), so that zones reading the same frames of the same sound
// hold one immutable copy. Entries do not keep the data alive:
// the zones own it, and the last zone to let go frees it. Sharing is open only inside a
// Session, which forgets every entry when it begins and when it ends, so the next read
// reads the files again.
//
// The loader's alone (engine busy); the audio thread never touches it, and never holds the
// last reference to data, so it never frees any.
class NSoundDataRegistry
{
public:
    template <class Sample>
    using Data = std::shared_ptr<const std::vector<Sample>>;

    // Opens sharing for the lifetime of the object (one instrument read).
    class Session
    {
    public:
        // [loader]
        explicit Session (NSoundDataRegistry& registry);
        ~Session();   // [loader]
        Session (const Session&) = delete;
        Session& operator= (const Session&) = delete;

    private:
        NSoundDataRegistry& registry;
    };

    // [loader] The data published under key and still held by a zone; none outside a
    // session.
    template <class Sample>
    Data<Sample> find (const NSoundDataKey& key) const;

    // [loader; allocates] Offers data that holds every frame key names to the zones that
    // read it later in the session; nothing outside a session.
    template <class Sample>
    void publish (const NSoundDataKey& key, const Data<Sample>& data);

private:
    template <class Sample>
    using Entries = std::map<NSoundDataKey, std::weak_ptr<const std::vector<Sample>>>;

    void reset (bool openSharing);

    bool sharing = false;
    std::tuple<Entries<int16_t>, Entries<float>> entries;
};
