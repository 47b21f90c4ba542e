// Metafiles, WMF and EMF, loaded and played onto a bitmap as the conversion
// does, at most 64 pixels a side so that each input stays quick. Failures
// must be exceptions with a message; anything else is a finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "formats/metafile/metafile.h"
#include "platform/streams.h"
#include "platform/warning.h"

namespace {

constexpr int LargestSide = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TWarningHandler quiet = SetWarningHandler([](const std::string&) {});
    TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    TMetafile metafile;
    try {
        metafile.LoadFromStream(stream);
        TBitmap target;
        target.SetPixelFormat(pf24bit);
        target.SetSize(std::min(metafile.Width(), LargestSide), std::min(metafile.Height(), LargestSide));
        target.Canvas().StretchDraw({0, 0, target.Width(), target.Height()}, metafile);
    } catch (const Exception&) {
    }
    return 0;
}
