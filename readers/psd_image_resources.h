#pragma once
// The image resources section of a Photoshop file: a run of "8BIM" blocks,
// each an id, a padded name and padded data. The reader wants one of them,
// the embedded colour profile.
#include <cstdint>
#include <vector>

class TStream;

namespace PSDImageResources {

// The stream stands at the section's length; afterwards it stands at the
// section's end. Answers the ICC profile's bytes, or none. Blocks are read
// only as far as the section and the stream reach.
std::vector<uint8_t> ReadColourProfile(TStream& stream);

}  // namespace PSDImageResources
