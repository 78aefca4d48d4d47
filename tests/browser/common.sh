# SPDX-License-Identifier: GPL-3.0-or-later
# Shared steps of the real-browser cache tests, sourced by each browser's
# script: find the movie to serve, build the site, run the loopback server,
# run the browser in a session of its own with a time limit, and clean up.
# Needs: $source_dir. Sets: $movie, $work, $site, $port.

corpus=${QUARRIMO_CORPUS:-$source_dir/../shared/corpus}
movie=$corpus/mixed-definebits-lossless-jpeg3-lossless2-cws.swf
if [[ ! -f $movie ]]; then
  echo "SKIP: no test corpus at $corpus (set QUARRIMO_CORPUS to run this test)"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quarrimo-browser-cache.XXXXXX")
server_pid=
browser_sid=
cleanup() {
  # The browser runs in a session of its own: end every process left in it.
  if [[ -n $browser_sid ]]; then
    local left
    # ps finds none (status 1) once they are all gone; a missing ps is said.
    left=$(ps -o pid= -s "$browser_sid" || true)
    [[ -n $left ]] && kill -KILL $left 2>/dev/null || true
  fi
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM  # a test runner's time limit still ends the browser and the server

# HOME and the XDG folders point into the work folder, so that the browser
# neither reads nor writes anything of the user's.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
mkdir -p "$HOME"

# The site: two movies (one sent gzip-coded) and files that are no movies,
# one of them with ".swf" inside its name. The page loads them all before
# its load event, so a browser that stops at that event has fetched them.
site=$work/site
mkdir -p "$site/movies" "$site/gz"
cp "$movie" "$site/movies/intro movie.swf"
cp "$movie" "$site/gz/packed.swf"
echo "not a movie" > "$site/notes.swf.txt"
echo "body { color: black }" > "$site/style.css"
echo '{"movies": 2}' > "$site/data.json"
site_urls=("movies/intro%20movie.swf" "gz/packed.swf" "notes.swf.txt" "data.json")
cat > "$site/index.html" <<'PAGE'
<!doctype html>
<html><head><title>cache test</title><link rel="stylesheet" href="style.css"></head>
<body><p id="result">fetched</p>
<script>
for (const url of ["movies/intro%20movie.swf", "gz/packed.swf", "notes.swf.txt", "data.json"]) {
  const request = new XMLHttpRequest();
  request.open("GET", url, false);  // synchronous: done before the load event
  request.send();
  document.getElementById("result").textContent += " " + url + ":" + request.status;
}
</script></body></html>
PAGE

python3 "$(dirname "${BASH_SOURCE[0]}")/cache_server.py" "$site" "$work/port" 2> "$work/server.log" &
server_pid=$!
for _ in $(seq 100); do [[ -s $work/port ]] && break; sleep 0.1; done
if [[ ! -s $work/port ]]; then
  echo "FAIL: the server did not start"
  cat "$work/server.log"
  exit 1
fi
port=$(cat "$work/port")

# run_browser LOG COMMAND...: runs the browser in a new session, at most two
# minutes, and waits for it to close.
run_browser() {
  local log=$1
  shift
  setsid timeout -k 10 120 "$@" > "$log" 2>&1 &
  browser_sid=$!
  local status=0
  wait "$browser_sid" || status=$?
  echo "browser exit status $status"
}

# expect_fetched: every file of the page reached the server.
expect_fetched() {
  local url
  for url in index.html "${site_urls[@]}"; do
    if ! grep -qF "GET /$url " "$work/server.log"; then
      echo "FAIL: the browser did not fetch /$url"
      cat "$work/server.log"
      return 1
    fi
  done
}

# wait_for_entries DIR: the browser writes an entry file when it closes the
# entry, possibly after the page is done; give a slow disk a moment.
wait_for_entries() {
  local dir=$1
  for _ in $(seq 100); do
    if grep -lqsF "intro%20movie.swf" "$dir"/* && grep -lqsF "gz/packed.swf" "$dir"/*; then return 0; fi
    sleep 0.2
  done
  echo "note: the movies' entries did not appear in $dir"
}
