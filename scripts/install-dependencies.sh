#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
set -euo pipefail

packages=(
    build-essential cmake                     # compiler and build
    qt6-base-dev libgl-dev                    # the window
    zlib1g-dev libdeflate-dev libjpeg62-turbo-dev  # compression libraries
    libuemf-dev libcairo2-dev fonts-dejavu-core  # metafiles: records, drawing, text
    libwebp-dev libheif-dev                   # WebP, HEIF and AVIF pictures
    libglib2.0-dev libglib2.0-bin pkg-config  # GIO: originals to the trash; gio restores them in the tests
    liblcms2-dev                              # colour profiles
    libexiv2-dev                              # EXIF, XMP and IPTC carried over
    webp libheif-examples                     # cwebp, dwebp, heif-enc, heif-convert: remaking fixtures
    libgtest-dev                              # tests
    imagemagick                               # remaking test fixtures
    libtiff-tools                             # tiffcp, fax2tiff: remaking the fax fixtures (tests/data/fax)
    pngcheck libjpeg-turbo-progs              # independent decoders in the writer tests
    giflib-tools                              # gif2rgb, a GIF decoder for the writer tests
    liblcms2-utils                            # jpgicc, tificc: colour-managed reference pixels
    libimage-exiftool-perl                    # exiftool: metadata read back in the tests
    strace                                    # the order of syncs and deletions in the batch tests
    xvfb xauth x11-utils                      # the window's titles as an X11 desktop shows them (xprop)
    help2man man-db                           # the man page made from --help and read back
    desktop-file-utils shared-mime-info       # the desktop entry checked, and its MIME types
    parallel jq                               # GNU parallel runs the parts of one batch at once; jq merges their reports
    slurmctld slurmd slurm-client munge       # the Slurm recipe's test starts its own one-machine cluster
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    # Rebuilding the manual page index after every install takes a minute
    # and nothing here searches it; man -l reads pages by path.
    echo "man-db man-db/auto-update boolean false" | debconf-set-selections
    apt-get update
    apt-get install -y "${missing[@]}"
fi
