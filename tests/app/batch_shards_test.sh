#!/bin/sh
# One batch run whole, and split into four parts (--shard K/4) that GNU
# parallel runs at once: both write the same files byte for byte, and the
# parts' reports together list every file once with what the whole run
# reports. The whole run reads its list NUL-separated from standard input,
# the parts read it a name a line from a file. The pictures (see
# make_pictures) are copies of fixtures from tests/data; their outputs go
# beside them with --no-overwrite, so x.png takes x (3).jpg after x (2).bmp
# and x.bmp, and the listed a.jpg, numbered a (3).jpg, keeps its name.
# Usage: batch_shards_test.sh PROGRAM TEST-DATA
set -eu
batch=$1
data=$2
. "$(dirname "$0")/shard_test_support.sh"

start_parallel_test

cd "$work"
make_pictures "$data" whole
make_pictures "$data" split
options="--no-overwrite --keep-going --jobs 1"

# shellcheck disable=SC2086 # the options are words
(cd whole && find photos -type f -print0 | LC_ALL=C sort -z |
    "$batch" $options --report ../whole.jsonl -0 --files-from - >../whole.out)
(cd split && find photos -type f | LC_ALL=C sort >../list.txt)
# shellcheck disable=SC2086
(cd split && parallel --halt now,fail=1 "$batch" $options --shard {}/4 --report ../report-{}.jsonl \
    --files-from ../list.txt ::: 0 1 2 3 >../split.out)

[ -f "whole/photos/x (3).jpg" ] && [ -f "whole/photos/a (3).jpg" ] ||
    fail "the fixtures were not numbered: $(ls whole/photos)"
same_files whole split
[ "$(LC_ALL=C sort whole.out)" = "$(LC_ALL=C sort split.out)" ] || fail "the parts printed other lines"
parts=0
for part in 0 1 2 3; do
    [ -s "report-$part.jsonl" ] && parts=$((parts + 1))
done
[ "$parts" -ge 2 ] || fail "only $parts of the 4 parts had files"

cat report-*.jsonl >report.jsonl
jq -r .source report.jsonl | LC_ALL=C sort >reported.txt
cmp -s reported.txt list.txt || fail "the merged report does not list every file once: $(diff list.txt reported.txt)"
[ "$(jq -c 'del(.milliseconds)' report.jsonl | LC_ALL=C sort)" = \
    "$(jq -c 'del(.milliseconds)' whole.jsonl | LC_ALL=C sort)" ] || fail "the merged report differs from the whole run's"
echo "$(wc -l <list.txt) files alike from one run and from $parts parts run at once"
