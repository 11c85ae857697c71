#include "instrument/NInstrumentWriter.h"

#include "instrument/NInstrumentFileFormat.h"
#include "instrument/NWaveFile.h"
#include "platform/NFile.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <set>

namespace
{
bool fits (const std::string& text, size_t limit)
{
    return text.size() < limit && text.find ('\0') == std::string::npos;
}

bool textsFit (const NInstrumentDocument& document)
{
    const auto fitsText = [] (const std::string& text) { return fits (text, nse::textLimit); };
    return fitsText (document.name) && fitsText (document.vendor) && fitsText (document.description)
        && fits (document.layoutXml, nse::layoutLimit) && std::ranges::all_of (document.strings, fitsText)
        && std::ranges::all_of (document.groups, [&] (const NGroupDocument& group) {
               return fitsText (group.name)
                   && std::ranges::all_of (group.zones, [&] (const NZoneDocument& zone) { return fitsText (zone.sampleReference); });
           });
}

template <class Value>
bool fitsInt32 (Value count)
{
    return count <= static_cast<size_t> (std::numeric_limits<int32_t>::max());
}

bool countsFit (const NInstrumentDocument& document)
{
    return fitsInt32 (document.panelImage.size()) && fitsInt32 (document.strings.size()) && fitsInt32 (document.groups.size())
        && std::ranges::all_of (document.groups, [] (const NGroupDocument& group) { return fitsInt32 (group.zones.size()); });
}

class Output
{
public:
    explicit Output (std::FILE* target) : file (target) {}

    bool ok() const { return good; }

    void bytes (const void* data, size_t size)
    {
        good = good && (size == 0 || std::fwrite (data, size, 1, file) == 1);
    }

    template <class Record>
    void record (const Record& value)
    {
        bytes (&value, sizeof (value));
    }

    void count (size_t value) { record (static_cast<int32_t> (value)); }
    void text (const std::string& value) { bytes (value.c_str(), value.size() + 1); }

    void embeddedSound (const std::string& soundPath, int32_t format)
    {
        NWaveFile sound;
        good = good && sound.open (soundPath, nullptr, 0) && sound.writeEmbedded (file, format);
    }

private:
    std::FILE* file;
    bool good = true;
};

void writeGroups (Output& out, const NInstrumentDocument& document)
{
    const int32_t format = nse::embeddedFormatFor (document.settings.requestedSixteenBitSamples != 0);
    std::set<std::string> stored;

    out.count (document.groups.size());
    for (const auto& group : document.groups)
    {
        out.text (group.name);
        out.record (group.settings);
        out.count (group.zones.size());
        for (const auto& zone : group.zones)
        {
            out.text (zone.sampleReference);
            if (document.samplesEmbedded && stored.insert (zone.sampleReference).second)
                out.embeddedSound (zone.soundPath, format);
            out.record (zone.settings);
        }
    }
}

bool writeAll (std::FILE* file, const NInstrumentDocument& document)
{
    Output out (file);
    out.bytes (nse::magic.data(), nse::magic.size());
    out.record (document.version);
    out.record (static_cast<uint8_t> (document.samplesEmbedded ? 1 : 0));
    out.text (document.name);
    out.text (document.vendor);
    out.record (document.settings);
    out.text (document.description);
    out.count (document.panelImage.size());
    out.bytes (document.panelImage.data(), document.panelImage.size());
    out.text (document.layoutXml);
    out.count (document.strings.size());
    for (const auto& text : document.strings)
        out.text (text);
    writeGroups (out, document);
    return out.ok();
}
} // namespace

bool writeInstrumentFile (const std::string& path, const NInstrumentDocument& document)
{
    if (! textsFit (document) || ! countsFit (document))
        return false;

    std::FILE* file = std::fopen (path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = writeAll (file, document);
    if (std::fclose (file) != 0 || ! written)
    {
        std::remove (path.c_str());
        return false;
    }
    return true;
}
