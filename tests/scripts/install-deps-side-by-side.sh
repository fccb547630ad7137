#!/usr/bin/env bash
# Two installs of the dependencies started together (run.sh and test.sh side by side) both succeed. The package
# manager is a stand-in on PATH that behaves as Debian's does: a second apt-get while one runs fails on its lock
# with 100 unless told to wait for it (only the install waits: the list update has no such option to lean on).
set -euo pipefail
script=$(cd "$(dirname "$0")/../../scripts" && pwd)/install-deps.sh
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
mkdir "$fake/bin"

cat >"$fake/bin/dpkg-query" <<'SH'
#!/usr/bin/env bash
[ -e "$FAKE/installed" ] && printf 'install ok installed' || printf 'unknown ok not-installed'
SH
cat >"$fake/bin/sudo" <<'SH'
#!/usr/bin/env bash
exec "$@"
SH
cat >"$fake/bin/apt-get" <<'SH'
#!/usr/bin/env bash
wait_for=0
while [ $# -gt 0 ]; do
  case "$1" in
    -o) case "$2" in DPkg::Lock::Timeout=*) wait_for=${2#*=} ;; esac; shift 2 ;;
    update) lockfile=$FAKE/lists.lock; wait_for=0; shift ;;
    install) lockfile=$FAKE/dpkg.lock; shift ;;
    *) shift ;;
  esac
done
exec 8>>"$lockfile"
flock -w "$wait_for" 8 || { echo "E: Could not get lock $lockfile" >&2; exit 100; }
echo "$$ $(basename "$lockfile")" >>"$FAKE/calls"
sleep 1
[ "$(basename "$lockfile")" = dpkg.lock ] && touch "$FAKE/installed"
exit 0
SH
chmod +x "$fake/bin/"*

export FAKE=$fake PATH=$fake/bin:$PATH
bash "$script" >"$fake/first.log" 2>&1 &
first=$!
bash "$script" >"$fake/second.log" 2>&1 &
second=$!
status=0
wait "$first" || { echo "the first install failed ($?):"; cat "$fake/first.log"; status=1; }
wait "$second" || { echo "the second install failed ($?):"; cat "$fake/second.log"; status=1; }
[ -e "$fake/installed" ] || { echo "nothing was installed"; status=1; }
# The second finds everything there once the first is done: one update, one install.
[ "$(wc -l <"$fake/calls")" = 2 ] || { echo "apt-get ran other than once per step:"; cat "$fake/calls"; status=1; }
# Installed, a run asks nothing of the package manager.
rm "$fake/calls"
bash "$script" >/dev/null 2>&1 || { echo "a run with everything installed failed"; status=1; }
[ ! -e "$fake/calls" ] || { echo "a run with everything installed called apt-get"; status=1; }
exit $status
