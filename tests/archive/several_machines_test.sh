# SPDX-License-Identifier: GPL-3.0-or-later
# The README's recipe for an archive spread over several machines, with GNU
# parallel running its jobs on this machine (the login ":" with two slots):
# the JSON Lines of the jobs, concatenated, are those of one run with -j 1.
#   several_machines_test.sh QUARRIMO_EXTRACT SOURCE_DIR
set -euo pipefail
extract=$(realpath "$1")
source_dir=$(realpath "$2")
if ! command -v parallel >/dev/null; then
  echo "SKIP: GNU parallel is not installed (Debian package parallel)"
  # Where every tool is promised (scripts/test), a missing one is a fault.
  [[ ${QUARRIMO_TESTS_NEED_EVERY_TOOL:-} == 1 ]] && exit 1
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/quarrimo-machines.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# An archive of folders and movies whose names sort differently as whole
# paths than as names (a/ before a.swf), with a file that is no movie, one
# that is not named as a movie, a link to a folder outside it (a link to one
# of its own folders would be searched once by one run, once more by its own
# job), and the corpus when it is there.
sample=$source_dir/samples/sample.swf
mkdir -p archive/a/b archive/c archive/empty archive/Zeta
for f in a.swf a/m.swf a/b/m.swf a/b/n.SWF c/m.swf Zeta/x.Swf top.swf; do cp "$sample" "archive/$f"; done
echo "not a movie" > archive/c/broken.swf
echo "notes" > archive/a/notes.txt
mkdir -p outside/d
cp "$sample" outside/d/m.swf
ln -s ../outside/d archive/link-to-d
corpus=${QUARRIMO_CORPUS:-$source_dir/../shared/corpus}
if [[ -d $corpus ]]; then
  mkdir -p archive/corpus
  cp "$corpus"/*.swf archive/corpus/
fi

# One run on one machine.
"$extract" --json -j 1 archive >one.jsonl 2>/dev/null || true

# The recipe: the archive's entries (folders and movies), each a job of its
# own on one of the machines, the output kept in the entries' order.
echo "2/:" >machines
find -L archive -mindepth 1 -maxdepth 1 \( -type d -o -iname '*.swf' \) | LC_ALL=C sort |
  parallel --will-cite --sshloginfile machines -k "$extract" --json -j 1 {} >merged.jsonl 2>/dev/null || true

lines=$(wc -l <one.jsonl)
if [[ $lines -lt 9 ]]; then
  echo "FAIL: one run listed $lines movies"
  exit 1
fi
if ! cmp -s one.jsonl merged.jsonl; then
  echo "FAIL: the merged output differs from one run's"
  diff <(cut -c1-200 one.jsonl) <(cut -c1-200 merged.jsonl) | head -20
  exit 1
fi
echo "PASS: $lines movies, the same in one run and spread over the job slots"
