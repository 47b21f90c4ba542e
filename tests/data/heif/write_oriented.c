/* Writes a HEIC file whose picture carries rotation and mirroring
 * properties (irot/imir), which heif-enc does not write, through libheif's
 * own encoder; optionally with an EXIF block whose orientation tag says the
 * same, as phones write it.
 *   write_oriented IN.rgb WIDTH HEIGHT ORIENTATION EXIF_ORIENTATION OUT.heic
 * IN.rgb is raw 8-bit RGB; EXIF_ORIENTATION 0 writes no EXIF block. */
#include <libheif/heif.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void check(struct heif_error error)
{
    if (error.code != heif_error_Ok) {
        fprintf(stderr, "%s\n", error.message);
        exit(1);
    }
}

int main(int argc, char** argv)
{
    if (argc != 7) {
        fprintf(stderr, "usage: %s IN.rgb WIDTH HEIGHT ORIENTATION EXIF_ORIENTATION OUT.heic\n", argv[0]);
        return 2;
    }
    const int width = atoi(argv[2]), height = atoi(argv[3]);
    const int orientation = atoi(argv[4]), exifOrientation = atoi(argv[5]);
    FILE* in = fopen(argv[1], "rb");
    if (!in)
        return 1;

    struct heif_image* image;
    check(heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image));
    check(heif_image_add_plane(image, heif_channel_interleaved, width, height, 8));
    int stride;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < height; ++y)
        if (fread(plane + y * stride, 3, width, in) != (size_t)width)
            return 1;
    fclose(in);

    struct heif_context* context = heif_context_alloc();
    struct heif_encoder* encoder;
    check(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder));
    check(heif_encoder_set_lossy_quality(encoder, 90));
    struct heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = (enum heif_orientation)orientation;
    struct heif_image_handle* handle;
    check(heif_context_encode_image(context, image, encoder, options, &handle));
    if (exifOrientation) {
        /* A big-endian TIFF structure with one directory of one entry. */
        const uint8_t exif[] = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1,
                                0, (uint8_t)exifOrientation, 0, 0, 0, 0, 0, 0, 0, 0};
        check(heif_context_add_exif_metadata(context, handle, exif, sizeof exif));
    }
    check(heif_context_write_to_file(context, argv[6]));
    return 0;
}
