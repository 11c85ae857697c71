#pragma once

// Whether an Ogg Vorbis stream's three header packets read. libsndfile 1.2.0 leaks its
// decoder's setup (about 6 KB) on every stream whose headers it refuses, which in a fuzzer
// adds up to gigabytes within minutes; such streams are not handed to it.

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cstdint>
#include <cstring>

namespace fuzzvorbis
{
inline bool headersRead (const uint8_t* data, size_t size)
{
    ogg_sync_state sync;
    ogg_sync_init (&sync);
    char* buffer = ogg_sync_buffer (&sync, static_cast<long> (size));
    if (buffer == nullptr)
    {
        ogg_sync_clear (&sync);
        return false;
    }
    std::memcpy (buffer, data, size);
    ogg_sync_wrote (&sync, static_cast<long> (size));

    vorbis_info info;
    vorbis_comment comment;
    vorbis_info_init (&info);
    vorbis_comment_init (&comment);
    ogg_stream_state stream {};
    bool streamStarted = false;
    bool refused = false;
    int headers = 0;
    ogg_page page;
    while (! refused && headers < 3 && ogg_sync_pageout (&sync, &page) == 1)
    {
        if (! streamStarted)
            streamStarted = ogg_stream_init (&stream, ogg_page_serialno (&page)) == 0;
        if (! streamStarted || ogg_stream_pagein (&stream, &page) != 0)
            continue;   // a page of another stream
        ogg_packet packet;
        while (! refused && headers < 3 && ogg_stream_packetout (&stream, &packet) == 1)
        {
            refused = vorbis_synthesis_headerin (&info, &comment, &packet) != 0;
            ++headers;
        }
    }
    if (streamStarted)
        ogg_stream_clear (&stream);
    vorbis_comment_clear (&comment);
    vorbis_info_clear (&info);
    ogg_sync_clear (&sync);
    return ! refused && headers == 3;
}
} // namespace fuzzvorbis
