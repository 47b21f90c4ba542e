#pragma once
// Whether a Photoshop file's merged image is transparent. Channels after the
// colour channels may be saved selections, spot colours or masks; only when
// the layer and mask section gives a negative layer count does the first of
// them hold the merged image's transparency. Files of 16 or 32 bits a channel
// keep their layers in an "Lr16" or "Lr32" block at the section's end, with
// the layer info itself left empty.
#include <cstdint>
#include <optional>

class TStream;

namespace PSDMergedTransparency {

// The layer count as stored, negative when the merged image is
// transparent; none when the section holds no layers. The stream stands at
// the layer and mask section's first byte after its length, SectionLength;
// its position afterwards is undefined.
std::optional<int16_t> StoredLayerCount(TStream& stream, uint32_t sectionLength);

}  // namespace PSDMergedTransparency
