#!/usr/bin/env bash
# Fails when a console log holds a credential, naming the file and line (the secret itself is never printed).
#
#   scripts/check_console_secrets.sh LOG [SECRET ...]
#   scripts/check_console_secrets.sh LOG --secrets-file FILE     (one secret a line; "#" lines are skipped)
#
# Two checks:
# - every given secret, as literal text; without any given, the keys and secrets of the configuration the
#   tests run with (Resources/config/korrin.json, or the file named by KORRIN_CONFIG);
# - any credential name (token, password, secret, passcode, authorization, ...) followed by a value that is not
#   masked as "***", which also catches the tokens the stand-in services make up during a run.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: $0 LOG [SECRET ...] | $0 LOG --secrets-file FILE" >&2
  exit 2
}

[ $# -ge 1 ] || usage
log=$1
shift
[ -r "$log" ] || { echo "check_console_secrets: cannot read $log" >&2; exit 2; }

secrets=()
labels=()
if [ $# -ge 1 ] && [ "$1" = "--secrets-file" ]; then
  if [ $# -ne 2 ] || [ ! -r "$2" ]; then usage; fi
  n=0
  while IFS= read -r line || [ -n "$line" ]; do
    n=$((n + 1))
    case "$line" in '' | '#'*) continue ;; esac
    secrets+=("$line")
    labels+=("$2 line $n")
  done <"$2"
elif [ $# -ge 1 ]; then
  n=0
  for s in "$@"; do
    n=$((n + 1))
    secrets+=("$s")
    labels+=("argument $n")
  done
else
  config=${KORRIN_CONFIG:-Resources/config/korrin.json}
  # Every string under a member whose name says key or secret ("client_secret", "access_key", ...).
  while IFS=$'\t' read -r path value; do
    secrets+=("$value")
    labels+=("$config $path")
  done < <(python3 - "$config" <<'PY'
import json, re, sys

def walk(value, path):
    if isinstance(value, dict):
        for key, inner in value.items():
            yield from walk(inner, path + [str(key)])
    elif isinstance(value, list):
        for index, inner in enumerate(value):
            yield from walk(inner, path + [str(index)])
    elif isinstance(value, str) and path and re.search("secret|key", path[-1], re.I):
        yield ".".join(path), value

with open(sys.argv[1], encoding="utf-8") as f:
    for path, value in walk(json.load(f), []):
        print(f"{path}\t{value}")
PY
  )
fi

# grep -n over the log: no match is fine, a failing grep stops the check rather than passing it.
search() {
  local status=0
  grep -n "$@" -- "$log" || status=$?
  if [ "$status" -gt 1 ]; then
    echo "check_console_secrets: grep failed ($status)" >&2
    kill -TERM $$
  fi
}

found=0
report() {  # line number, what, a safe excerpt
  echo "$log:$1: holds $2: $3"
  found=1
}

for i in "${!secrets[@]}"; do
  secret=${secrets[$i]}
  if [ ${#secret} -lt 6 ]; then
    echo "check_console_secrets: skipping ${labels[$i]}: shorter than 6 characters" >&2
    continue
  fi
  while IFS= read -r hit; do
    number=${hit%%:*}
    text=${hit#*:}
    report "$number" "the secret of ${labels[$i]}" "${text//"$secret"/***}"
  done < <(search -F -e "$secret")
done

# A credential name, then ":" or "=" (maybe quoted, maybe percent-encoded), then a value that is neither
# "***" nor empty nor null.
name='(?:[A-Za-z0-9]+_)*(?:access[_-]?token|refresh[_-]?token|password|passcode|client[_-]?secret|secret[_-]?key|third[_-]?token|ukey|udkey|pwd)|token|authorization'
pattern="(?:(?<![A-Za-z0-9_])|(?<=%[0-9A-Fa-f]{2}))(\\\\?[\"']?|%22)(?:$name)\\1\\s*(?:[:=]|%3[AD])\\s*(?!\\\\?[\"']?\\*\\*\\*|%22\\*\\*\\*|\\\\?[\"']?(?:null|\\(null\\))?\\\\?[\"']?(?:[\\s,;&}\\])]|$)|%22%22)"
# Only the name and its separator are shown, never the value.
while IFS= read -r hit; do
  report "${hit%%:*}" "an unmasked value" "${hit#*:}"
done < <(search -o -i -P -e "$pattern|(?<![A-Za-z0-9_])(?-i:Bearer)\\s+(?=(?!\\*\\*\\*)[A-Za-z0-9._~+/=-]{6})")

if [ "$found" -ne 0 ]; then
  echo "check_console_secrets: $log holds credentials (lines above)" >&2
  exit 1
fi
echo "check_console_secrets: no credentials in $log"
