#pragma once
// libheif's objects owned by unique pointers, and the library's start and
// end around their use: shared by the HEIF reader, the AVIF writer and the
// metadata reader.
#include <libheif/heif.h>

#include <memory>

struct THeifDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
    void operator()(const heif_image_handle* handle) const { heif_image_handle_release(handle); }
    void operator()(const heif_image* image) const { heif_image_release(image); }
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
    void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
    void operator()(heif_color_profile_nclx* nclx) const { heif_nclx_color_profile_free(nclx); }
};
template <class T>
using THeifPointer = std::unique_ptr<T, THeifDeleter>;

// The library's plugins are registered while one of these lives; libheif
// counts the starts, so each user may hold its own.
class THeifLibraryUse {
public:
    THeifLibraryUse() { heif_init(nullptr); }
    ~THeifLibraryUse() { heif_deinit(); }
    THeifLibraryUse(const THeifLibraryUse&) = delete;
    THeifLibraryUse& operator=(const THeifLibraryUse&) = delete;
};
