#!/usr/bin/env bash
# A real Chromium fills a fresh disk cache from a loopback server; the cache
# walk must then list the served movies under their URLs' file names, and
# each copy must open with its items.
#
# usage: chromium_cache_test.sh CHECK_PROGRAM SOURCE_DIR
# Exit 77 (skipped) when Chromium or the test corpus is not there.
set -euo pipefail

check=$1
source_dir=$2

chromium=${QUARRIMO_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
if [[ -z $chromium ]]; then
  echo "SKIP: no chromium on this machine (Debian: apt-get install chromium)"
  exit 77
fi
corpus=${QUARRIMO_CORPUS:-$source_dir/../shared/corpus}
movie=$corpus/mixed-definebits-lossless-jpeg3-lossless2-cws.swf
if [[ ! -f $movie ]]; then
  echo "SKIP: no test corpus at $corpus (set QUARRIMO_CORPUS to run this test)"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quarrimo-chromium-cache.XXXXXX")
server_pid=
browser_sid=
cleanup() {
  # The browser runs in a session of its own: end every process left in it.
  if [[ -n $browser_sid ]]; then
    local left
    left=$(ps -o pid= -s "$browser_sid" 2>/dev/null || true)
    [[ -n $left ]] && kill -KILL $left 2>/dev/null || true
  fi
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The site: two movies (one sent gzip-coded), and files that are no movies,
# one of them with ".swf" inside its name.
site=$work/site
mkdir -p "$site/movies" "$site/gz"
cp "$movie" "$site/movies/intro movie.swf"
cp "$movie" "$site/gz/packed.swf"
echo "not a movie" > "$site/notes.swf.txt"
echo "body { color: black }" > "$site/style.css"
echo '{"movies": 2}' > "$site/data.json"
cat > "$site/index.html" <<'EOF'
<!doctype html>
<html><head><title>cache test</title><link rel="stylesheet" href="style.css"></head>
<body><p id="result">waiting</p>
<script>
const urls = ["movies/intro%20movie.swf", "gz/packed.swf", "notes.swf.txt", "data.json"];
Promise.all(urls.map(u => fetch(u).then(r => r.arrayBuffer()).then(b => b.byteLength)))
  .then(sizes => { document.getElementById("result").textContent = "fetched " + sizes.join(" "); })
  .catch(e => { document.getElementById("result").textContent = "failed " + e; });
</script></body></html>
EOF

python3 "$(dirname "$0")/cache_server.py" "$site" "$work/port" 2> "$work/server.log" &
server_pid=$!
for _ in $(seq 100); do [[ -s $work/port ]] && break; sleep 0.1; done
[[ -s $work/port ]] || { echo "FAIL: the server did not start"; cat "$work/server.log"; exit 1; }
port=$(cat "$work/port")

# A fresh profile and cache; HOME and the XDG folders point into the work
# folder so that nothing of the user's is read or written.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
mkdir -p "$HOME"
setsid timeout -k 10 120 "$chromium" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --user-data-dir="$work/profile" --disk-cache-dir="$work/cache" \
  --virtual-time-budget=15000 --dump-dom "http://127.0.0.1:$port/index.html" \
  > "$work/dom.html" 2> "$work/chromium.log" &
browser_sid=$!
status=0
wait "$browser_sid" || status=$?
if ! grep -q "fetched" "$work/dom.html"; then
  echo "FAIL: the page did not fetch its files (browser exit $status)"
  cat "$work/dom.html" "$work/server.log"
  tail -20 "$work/chromium.log"
  exit 1
fi
grep -o 'fetched[^<]*' "$work/dom.html"

# The browser writes entries when it closes them; give a slow disk a moment.
entries=$work/cache/Default/Cache/Cache_Data
for _ in $(seq 100); do
  if grep -lqs "intro%20movie.swf" "$entries"/*_0 && grep -lqs "gz/packed.swf" "$entries"/*_0; then break; fi
  sleep 0.2
done

"$check" "$work/cache" "$work/copies" "$movie" "intro movie.swf" "packed.swf"
