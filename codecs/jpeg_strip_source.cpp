/*
 * Serves libjpeg from a single memory block. Starting a datastream points the library at the whole
 * block, so a request for more input can only mean that the data has run out.
 */
#include "codecs/jpeg_strip_source.h"

#include "codecs/decoder_messages.h"
#include "platform/warning.h"

namespace {

const JOCTET EndOfImage[2] = {0xFF, 0xD9};

TJPEGStripSource& SourceOf(j_decompress_ptr library)
{
    return *reinterpret_cast<TJPEGStripSource*>(library->src);
}

void StartStrip(j_decompress_ptr library)
{
    TJPEGStripSource& source = SourceOf(library);
    source.Pub.next_input_byte = source.Data;
    source.Pub.bytes_in_buffer = source.Size;
}

// Returning TRUE lets the library read on, from the marker; FALSE would suspend decoding.
boolean EndTruncatedStrip(j_decompress_ptr library)
{
    ShowWarning(SJPEGUnexpectedEnd);
    SourceOf(library).Ended = true;
    library->src->next_input_byte = EndOfImage;
    library->src->bytes_in_buffer = sizeof EndOfImage;
    return TRUE;
}

void SkipBytes(j_decompress_ptr library, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr& source = *library->src;
    // A skip to exactly the end is allowed and leaves an empty buffer. With 10 bytes left, a skip
    // of 20 counts as truncation.
    if (source.bytes_in_buffer < static_cast<unsigned long>(count)) {
        EndTruncatedStrip(library);
        return;
    }
    source.next_input_byte += count;
    source.bytes_in_buffer -= static_cast<size_t>(count);
}

void EndStrip(j_decompress_ptr) {}

}  // namespace

void InstallStripSource(jpeg_decompress_struct& library, TJPEGStripSource& source)
{
    source.Pub.init_source = StartStrip;
    source.Pub.fill_input_buffer = EndTruncatedStrip;
    source.Pub.skip_input_data = SkipBytes;
    source.Pub.resync_to_restart = jpeg_resync_to_restart;
    source.Pub.term_source = EndStrip;
    source.Pub.next_input_byte = nullptr;
    // Empty until the library calls StartStrip, which sets the real pointer and size.
    source.Pub.bytes_in_buffer = 0;
    library.src = &source.Pub;
}
