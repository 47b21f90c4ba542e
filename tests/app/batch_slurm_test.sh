#!/bin/sh
# The README's Slurm array job, taken from the README as it stands, submitted
# for real to a one-machine Slurm cluster that this test starts in a scratch
# folder (munged, slurmctld and slurmd as root, on ports of their own) and
# stops again: the array's parts write, byte for byte, what the job script
# run by hand as the only part of one writes, and the report the README's
# follow-up job merges lists each file once.
# The pictures (see make_pictures) are copies of fixtures from tests/data.
# Usage: batch_slurm_test.sh PROGRAM README TEST-DATA
set -eu
program=$1
readme=$2
data=$3
. "$(dirname "$0")/shard_test_support.sh"

skip() {
    echo "SKIP: $*"
    exit 77
}
fail() {
    echo "FAIL: $*" >&2
    for log in "$work"/log/*; do
        echo "--- $log" >&2
        tail -n 20 "$log" >&2
    done
    exit 1
}
[ "$(id -u)" = 0 ] || skip "the Slurm daemons of this test run as root"
for tool in munged slurmctld slurmd sbatch squeue sinfo jq; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-dependencies.sh installs it)"
done

work=$(mktemp -d)
chmod 755 "$work"  # munged wants the way to its socket open to everyone
# The daemons stay in the foreground as children of this shell, which ends
# and reaps them, the last started first.
daemons=
start_daemon() {
    "$@" >>"$work/log/foreground.log" 2>&1 &
    daemons="$! $daemons"
}
stop_daemons() {
    for pid in $daemons; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
trap 'stop_daemons; rm -rf "$work"' EXIT
mkdir "$work/log" "$work/state" "$work/spool" "$work/bin" "$work/share"

# A key of its own, and a socket in the scratch folder: the system's munge,
# if any, is left alone.
head -c 128 /dev/urandom >"$work/munge.key"
chmod 600 "$work/munge.key"
start_daemon munged --foreground --force --socket="$work/munge.socket" --key-file="$work/munge.key" \
    --pid-file="$work/munged.pid" --log-file="$work/log/munged.log" --seed-file="$work/munged.seed"
waited=0
until [ -S "$work/munge.socket" ]; do
    [ $waited -lt 50 ] || fail "munged did not start within 5 s"
    sleep 0.1
    waited=$((waited + 1))
done

# Ports from this process's number, so that two runs of the test do not meet.
port=$((20000 + $$ % 20000 * 2))
node=$(hostname -s)
# Every part at once on this small machine: each core takes up to 8 jobs.
# Batch jobs start at once (batch_sched_delay=0), not up to 3 s later.
cat >"$work/slurm.conf" <<EOF
ClusterName=zavoruvor-test
SlurmctldHost=$node
SlurmctldPort=$port
SlurmdPort=$((port + 1))
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$work/munge.socket
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
PlugStackConfig=$work/plugstack.conf
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerParameters=batch_sched_delay=0
JobCompType=jobcomp/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
ReturnToService=2
NodeName=$node CPUs=$(nproc) State=UNKNOWN
PartitionName=test Nodes=ALL Default=YES MaxTime=INFINITE State=UP OverSubscribe=FORCE:8
EOF
: >"$work/plugstack.conf"
export SLURM_CONF="$work/slurm.conf"
start_daemon slurmctld -D -i
start_daemon slurmd -D

# Within a few seconds, the node is there and idle.
waited=0
until [ "$(sinfo -h -o %t 2>/dev/null)" = idle ]; do
    [ $waited -lt 100 ] || fail "the node is not idle after 10 s: $(sinfo 2>&1)"
    sleep 0.1
    waited=$((waited + 1))
done

# The shared folder: pictures, their list, and the README's job script.
ln -s "$program" "$work/bin/zavoruvor-batch"
PATH=$work/bin:$PATH
export PATH
for copy in share whole; do
    make_pictures "$data" "$work/$copy"
    (cd "$work/$copy" && find photos -type f | LC_ALL=C sort >list.txt)
done
cd "$work/share"
readme_recipe "$readme" slurm >convert.sbatch
readme_recipe "$readme" slurm-submit >submit.sh
grep -q -- "--shard" convert.sbatch || fail "no Slurm recipe with --shard in $readme"
(cd ../whole && SLURM_ARRAY_TASK_ID=0 SLURM_ARRAY_TASK_COUNT=1 SLURM_CPUS_PER_TASK=1 sh -eu ../share/convert.sbatch \
    >/dev/null)

# Submitted as the README says; the test waits until this cluster is idle.
sh -eu submit.sh >submitted.txt || fail "sbatch refused the recipe: $(cat submitted.txt)"
waited=0
while [ -n "$(squeue -h 2>/dev/null)" ]; do
    [ $waited -lt 300 ] || fail "the jobs did not end within 30 s: $(squeue 2>&1)"
    sleep 0.1
    waited=$((waited + 1))
done

[ -s report.jsonl ] || fail "the merge wrote no report; job logs: $(cat ./*.log 2>&1)"
jq -r .source report.jsonl | LC_ALL=C sort >reported.txt
cmp -s reported.txt list.txt || fail "the merged report does not list every file once: $(diff list.txt reported.txt)"
[ "$(jq -r .status report.jsonl | sort -u)" = converted ] || fail "not every file converted: $(cat report.jsonl)"
same_files ../whole/web web
set -- report-*.jsonl
echo "$(wc -l <list.txt) files converted by a Slurm array of $# parts"
