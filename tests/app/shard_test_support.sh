# Sourced by the tests of runs split into parts (--shard).

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# start_parallel_test makes the scratch folder $work, removed on exit, and
# fails unless GNU parallel and jq are there.
start_parallel_test() {
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    command -v parallel >/dev/null || fail "GNU parallel is missing (scripts/install-dependencies.sh installs it)"
    command -v jq >/dev/null || fail "jq is missing (scripts/install-dependencies.sh installs it)"
}

# readme_recipe README NAME prints the README's recipe NAME: the indented
# block after the line "<!-- recipe: NAME -->", without its indent.
readme_recipe() {
    awk -v marker="<!-- recipe: $2 -->" '
        $0 == marker { found = 1; next }
        !found { next }
        /^    / { sub(/^    /, ""); print; started = 1; next }
        /^$/ { if (started) print; next }
        started { exit }
    ' "$1"
}

# make_pictures FIXTURES DIR fills DIR/photos with copies of the fixtures in
# FIXTURES (tests/data), under names whose outputs meet: x (2).bmp, x.bmp and
# x.png beside each other (their plain outputs x (2), x, x, numbered when
# taken), a.bmp beside a listed a.jpg, a name that starts with "-", and two
# folders below.
make_pictures() {
    fixtures=$1
    photos=$2/photos
    mkdir -p "$photos/sub/deeper"
    cp "$fixtures/bmp/pal4.bmp" "$photos/x (2).bmp"
    cp "$fixtures/bmp/rgb24.bmp" "$photos/x.bmp"
    cp "$fixtures/png/im_rgb_8.png" "$photos/x.png"
    cp "$fixtures/bmp/core24.bmp" "$photos/a.bmp"
    cp "$fixtures/jpeg/rgb.jpg" "$photos/a.jpg"
    cp "$fixtures/ppm/im_p6.ppm" "$photos/-dash.ppm"
    cp "$fixtures/jpeg/gray.jpg" "$photos/g.jpeg"
    cp "$fixtures/ppm/im_p1.pbm" "$photos/p.pbm"
    cp "$fixtures/bmp/rle8.bmp" "$photos/sub/x.bmp"
    cp "$fixtures/ppm/im_p5.pgm" "$photos/sub/x.pgm"
    cp "$fixtures/png/im_palette_4.png" "$photos/sub/deeper/y.png"
    cp "$fixtures/ppm/im_p3.ppm" "$photos/sub/deeper/z.ppm"
}

# same_files A B fails unless the folders A and B hold the same files, byte
# for byte.
same_files() {
    (cd "$1" && find . -type f | LC_ALL=C sort) >"$1.files"
    (cd "$2" && find . -type f | LC_ALL=C sort) >"$2.files"
    cmp -s "$1.files" "$2.files" || fail "$2 holds other files than $1: $(diff "$1.files" "$2.files")"
    while IFS= read -r file; do
        cmp -s "$1/$file" "$2/$file" || fail "$file differs between $1 and $2"
    done <"$1.files"
}
