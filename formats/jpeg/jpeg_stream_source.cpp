/*
 * Feeds libjpeg from a TStream through a fixed buffer. InstallStreamSource fills in the callback
 * table, and the codec calls FillBuffer when its bytes run out; SkipBytes uses the same function
 * for skips that pass the buffer's end. The buffer starts empty, so nothing is read until the
 * codec first asks.
 */
#include "formats/jpeg/jpeg_stream_source.h"

#include <jerror.h>

#include "platform/streams.h"

namespace {

const JOCTET EndOfImage[2] = {0xFF, 0xD9};

TJPEGStreamSource& SourceOf(j_decompress_ptr library)
{
    return *reinterpret_cast<TJPEGStreamSource*>(library->src);
}

void StartSource(j_decompress_ptr) {}

// Runs inside codec calls, where no exception may pass: a stream that fails
// to read goes the codec's error way, as a read error.
boolean FillBuffer(j_decompress_ptr library)
{
    TJPEGStreamSource& source = SourceOf(library);
    size_t count = 0;
    bool failed = false;
    try {
        count = source.Stream->Read(source.Buffer.data(), source.Buffer.size());
    } catch (...) {
        failed = true;
    }
    // Raised only after the catch block has ended, since the codec's error handler does not come
    // back here.
    if (failed)
        ERREXIT(library, JERR_FILE_READ);
    if (count == 0) {
        WARNMS(library, JWRN_JPEG_EOF);
        source.Pub.next_input_byte = EndOfImage;
        source.Pub.bytes_in_buffer = sizeof EndOfImage;
        return TRUE;
    }
    source.Pub.next_input_byte = source.Buffer.data();
    source.Pub.bytes_in_buffer = count;
    return TRUE;
}

void SkipBytes(j_decompress_ptr library, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr& source = *library->src;
    auto remaining = static_cast<size_t>(count);
    // With 100 bytes buffered, a skip of 250 uses those up, refills and moves 150 into the new
    // ones. At the stream's end each refill still supplies two bytes, so the loop ends.
    while (remaining > source.bytes_in_buffer) {
        remaining -= source.bytes_in_buffer;
        source.bytes_in_buffer = 0;
        FillBuffer(library);
    }
    source.next_input_byte += remaining;
    source.bytes_in_buffer -= remaining;
}

void EndSource(j_decompress_ptr) {}

}  // namespace

void InstallStreamSource(jpeg_decompress_struct& library, TJPEGStreamSource& source, TStream& stream)
{
    source.Stream = &stream;
    source.Pub.init_source = StartSource;
    source.Pub.fill_input_buffer = FillBuffer;
    source.Pub.skip_input_data = SkipBytes;
    source.Pub.resync_to_restart = jpeg_resync_to_restart;
    source.Pub.term_source = EndSource;
    source.Pub.next_input_byte = nullptr;
    source.Pub.bytes_in_buffer = 0;
    library.src = &source.Pub;
}
