/*
 * Decodes a JPEG held in memory into an ARGB image with libjpeg, and returns a null image on
 * failure. The work runs in two stages, header and then pixels, with the size check and the
 * allocation between them. libjpeg reports errors by a callback that jumps back into the stage
 * that is running, so each stage sets its own jump target before it calls the library. The
 * decompressor is destroyed at the end whichever stage failed.
 */
#include "editor/CPictureFormats.h"

#include "editor/CPictureDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace
{
// Progressive files may carry any number of scans, each a pass over the whole picture.
constexpr int maximumScans = 200;

// The manager must stay the first member: libjpeg hands back a pointer to it, which leaveDecoding
// casts to the whole struct.
struct JpegErrors
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void leaveDecoding (j_common_ptr info)
{
    std::longjmp (reinterpret_cast<JpegErrors*> (info->err)->jump, 1);
}

void ignoreMessage (j_common_ptr) {}
// Warnings do not stop decoding, so damaged data that libjpeg can patch over still gives a
// picture.
void ignoreWarning (j_common_ptr, int) {}

void limitScans (j_common_ptr info)
{
    // Scan 200 still passes and scan 201 ends the decoding as an error.
    if (reinterpret_cast<j_decompress_ptr> (info)->input_scan_number > maximumScans)
        leaveDecoding (info);
}

// libjpeg leaves by longjmp on errors, so the calls that may fail sit in functions that
// own no objects with destructors.
bool readHeader (jpeg_decompress_struct& info, JpegErrors& errors, jpeg_progress_mgr& progress,
                 const void* data, size_t size)
{
    if (setjmp (errors.jump) != 0)
        return false;
    // Creating the decompressor clears the struct apart from its error manager, so the progress
    // hook can only be set after it.
    jpeg_create_decompress (&info);
    info.progress = &progress;
    jpeg_mem_src (&info, static_cast<const unsigned char*> (data), static_cast<unsigned long> (size));
    jpeg_read_header (&info, TRUE);
    return true;
}

bool readPixels (jpeg_decompress_struct& info, JpegErrors& errors, const juce::Image::BitmapData& pixels)
{
    // The target set in readHeader died when that function returned, so it must be set again here.
    if (setjmp (errors.jump) != 0)
        return false;

    // BGRA with the fourth byte set opaque: the framework's ARGB layout on little-endian machines.
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress (&info);
    // Rows are written straight into the image's memory, so a size or pixel format other than the
    // image's has to stop here, before the first row.
    if (info.output_width != static_cast<JDIMENSION> (pixels.width)
        || info.output_height != static_cast<JDIMENSION> (pixels.height)
        || info.output_components != 4)
        return false;

    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = pixels.getLinePointer (static_cast<int> (info.output_scanline));
        if (jpeg_read_scanlines (&info, &row, 1) != 1)
            return false;
    }
    jpeg_finish_decompress (&info);
    return true;
}

bool decodeInto (jpeg_decompress_struct& info, JpegErrors& errors, juce::Image& image)
{
    // This object has a destructor, so it lives outside readPixels, where a jump cannot skip it.
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    return readPixels (info, errors, pixels);
}
}

juce::Image readJpegPicture (const void* data, size_t size, long long maximumPixels)
{
    jpeg_decompress_struct info {};
    JpegErrors errors {};
    info.err = jpeg_std_error (&errors.manager);
    errors.manager.error_exit = leaveDecoding;
    errors.manager.output_message = ignoreMessage;
    errors.manager.emit_message = ignoreWarning;

    jpeg_progress_mgr progress {};
    progress.progress_monitor = limitScans;

    juce::Image image;
    // The header's size is checked before any pixel memory is allocated for it.
    if (readHeader (info, errors, progress, data, size)
        && CPictureDecoder::fits (info.image_width, info.image_height, maximumPixels))
    {
        image = juce::Image (juce::Image::ARGB, static_cast<int> (info.image_width), static_cast<int> (info.image_height), false);
        if (! decodeInto (info, errors, image))
            image = {};
    }

    jpeg_destroy_decompress (&info);
    return image;
}
