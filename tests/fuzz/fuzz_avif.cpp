// AVIF files through their reader and the decoding library behind it.
#include "readers/heif_graphic.h"
#include "tests/fuzz/fuzz_one_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return LoadOneInput<TAVIFGraphic>(data, size);
}
