#!/bin/sh
# The README's recipes for one batch in parts, taken from the README as they
# stand: GNU parallel on this machine; GNU parallel over two hosts, which a
# stand-in for ssh runs here (this folder is their shared one); and the
# command of the Kubernetes Job's pods, all at once, each with its
# JOB_COMPLETION_INDEX. Each writes, byte for byte, what the parallel recipe
# run as a single part (--shard {}/1) writes, and the README's merge counts
# every listed file converted once. The pictures (see make_pictures) are
# copies of fixtures from tests/data.
# Usage: readme_recipes_test.sh PROGRAM README TEST-DATA
set -eu
program=$1
readme=$2
data=$3
. "$(dirname "$0")/shard_test_support.sh"

start_parallel_test

mkdir "$work/bin"
ln -s "$program" "$work/bin/zavoruvor-batch"
# The stand-in for ssh notes the host, then runs the command here with the
# SHELL a login sets (parallel's remote side starts the job with it; CI may
# run without one).
cat >"$work/bin/ssh" <<'EOF'
#!/bin/sh
echo "$1" >>"$SSH_HOSTS"
shift
SHELL=$(getent passwd "$(id -u)" | cut -d: -f7)
export SHELL="${SHELL:-/bin/sh}"
[ "$1" = -- ] && shift
exec sh -c "$*"
EOF
chmod +x "$work/bin/ssh"
PATH=$work/bin:$PATH
SSH_HOSTS=$work/hosts
LC_ALL=C
export PATH SSH_HOSTS LC_ALL

cd "$work"
for copy in whole parallel ssh kubernetes; do
    make_pictures "$data" "$copy"
    (cd "$copy" && find photos -type f | sort >list.txt)
done
readme_recipe "$readme" parallel >parallel.sh
readme_recipe "$readme" parallel-ssh | sed "s|/shared/pictures|$work/ssh|" >ssh.sh
readme_recipe "$readme" kubernetes >job.yaml
readme_recipe "$readme" merge >merge.sh
grep -qF -- '--shard {}/4' parallel.sh && grep -qF '::: 0 1 2 3' parallel.sh ||
    fail "the parallel recipe is not one of four parts: $(cat parallel.sh)"
sed -e 's|{}/4|{}/1|' -e 's|::: 0 1 2 3|::: 0|' parallel.sh >whole.sh

(cd whole && sh -eu ../whole.sh)
(cd parallel && sh -eu ../parallel.sh)
(cd ssh && sh -eu ../ssh.sh)
[ "$(sort -u hosts | tr '\n' ' ')" = "host1 host2 " ] || fail "the parts did not go to both hosts: $(cat hosts)"

# The pods' command, as Kubernetes starts it in each pod.
command=$(sed -n 's/^ *command: //p' job.yaml)
[ "$(echo "$command" | jq -r '.[0:2] | join(" ")')" = "sh -c" ] || fail "the pods' command is not sh -c: $command"
script=$(echo "$command" | jq -r '.[2]')
parts=$(sed -n 's/^ *completions: //p' job.yaml)
pids=
for index in $(seq 0 $((parts - 1))); do
    (cd kubernetes && JOB_COMPLETION_INDEX=$index sh -c "$script") &
    pids="$pids $!"
done
for pid in $pids; do
    wait "$pid" || fail "a pod's command failed"
done

files=$(wc -l <whole/list.txt)
for copy in parallel ssh kubernetes; do
    same_files whole/web "$copy/web"
    count=$(cd "$copy" && sh -eu ../merge.sh)
    [ "$count" = "{\"converted\":$files}" ] || fail "the merge in $copy counts $count"
    jq -r .source "$copy/report.jsonl" | sort | cmp -s - "$copy/list.txt" ||
        fail "the merged report of $copy does not list every file once"
done
echo "$files files alike from one run and from the parallel, ssh and Kubernetes recipes"
