#!/usr/bin/env bash
# The real POSIX launcher with a throw-away cache folder and a PATH of fake
# browsers only: the browser's arguments, the page bytes, the clean-up, a
# second launch, and the failures a user can meet.
# Usage: posix-launcher.sh LAUNCHER PAGE
set -euo pipefail

launcher=$(realpath "$1")
page=$(realpath "$2")
work=$(mktemp -d /tmp/ovalune-launcher.XXXXXX)
trap 'rm -rf "$work"' EXIT
# The expected URLs below encode only the spaces this script adds.
[[ $work =~ ^[A-Za-z0-9/._-]+$ ]] || { echo "unexpected temp path $work" >&2; exit 1; }

failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
expect_eq() { # what actual expected
  [[ $2 == "$3" ]] || fail "$1: got [$2], expected [$3]"
}

# A fake chromium that records its arguments, one per line, and beside them
# whether it leads its own session and where its standard streams go. It runs
# with no usable PATH, so it names its tools in full, and it moves the record
# into place whole so a poll never reads half of it.
record=$work/record
mkdir "$work/bin" "$work/cwd"
cat >"$work/bin/chromium" <<EOF
#!/bin/sh
read -r pid comm state ppid group session rest </proc/\$\$/stat
streams=\$(for fd in 0 1 2; do /bin/readlink /proc/\$\$/fd/\$fd; done)
{
  [ "\$session" = "\$\$" ] && echo "own session" || echo "session \$session"
  echo "\$streams"
} >'$record.detached'
printf '%s\n' "\$@" >'$record.part'
exec /bin/mv '$record.part' '$record'
EOF
chmod +x "$work/bin/chromium"

# The launcher runs in a folder holding programs that an empty PATH entry
# would find; running any of them is a fault.
for name in chromium xdg-open; do
  printf '#!/bin/sh\n: >"%s"\n' "$work/cwd-program-ran" >"$work/cwd/$name"
  chmod +x "$work/cwd/$name"
done

wait_for_record() {
  for _ in $(seq 200); do
    [[ -e $record ]] && return 0
    sleep 0.05
  done
  fail "the fake browser did not record its arguments within 10 s"
  return 1
}

# Runs the launcher in a clean environment made of the given assignments.
run() {
  local status=0
  (cd "$work/cwd" && env -i "$@" "$launcher" >"$work/stdout" 2>"$work/stderr") || status=$?
  echo "$status"
}

expect_stderr() { # expected message
  printf '%s\n' "$1" | cmp -s - "$work/stderr" || fail "stderr: got [$(cat "$work/stderr")], expected [$1]"
}

no_temp_left() { # folder
  local left
  left=$(find "$1" -maxdepth 1 -name 'app-*.tmp')
  [[ -z $left ]] || fail "temporary files left: $left"
}

expect_arguments() { # app-url profile-folder
  local args=()
  mapfile -t args <"$record"
  expect_eq "argument count" "${#args[@]}" 3
  expect_eq "--app" "${args[0]-}" "--app=$1"
  expect_eq "--user-data-dir" "${args[1]-}" "--user-data-dir=$2"
  expect_eq "third argument" "${args[2]-}" "--no-first-run"
}

# --- A launch with a cache folder whose path holds a space ---------------------------
cache="$work/cache dir"
app="$cache/Ovalune Studio"
url="file://$work/cache%20dir/Ovalune%20Studio/studio.html"

status=$(run HOME="$work/home" XDG_CACHE_HOME="$cache" PATH="$work/bin")
expect_eq "first launch status" "$status" 0
[[ ! -s $work/stderr ]] || fail "first launch wrote to stderr: $(cat "$work/stderr")"
if wait_for_record; then expect_arguments "$url" "$app/Profile"; fi
cmp -s "$page" "$app/studio.html" || fail "the written page differs from $page"
no_temp_left "$app"
expect_eq "application folder mode" "$(stat -c %a "$app")" 700
[[ ! -e $app/Profile ]] || fail "the launcher created the profile folder"
# The browser must outlive the launcher's terminal and never write into it.
expect_eq "the browser's session and streams" "$(cat "$record.detached" 2>&1)" \
  "$(printf 'own session\n/dev/null\n/dev/null\n/dev/null')"

# --- A second launch replaces a damaged page ----------------------------------------
printf 'damaged' >"$app/studio.html"
before=$(stat -c %i "$app/studio.html")
rm -f "$record"
status=$(run HOME="$work/home" XDG_CACHE_HOME="$cache" PATH="$work/bin")
expect_eq "second launch status" "$status" 0
if wait_for_record; then expect_arguments "$url" "$app/Profile"; fi
cmp -s "$page" "$app/studio.html" || fail "the second launch did not restore the page"
# A new file renamed into place, not the old one rewritten.
[[ $(stat -c %i "$app/studio.html") != "$before" ]] || fail "the page file was rewritten in place"
no_temp_left "$app"

# --- A relative XDG_CACHE_HOME is ignored for $HOME/.cache ---------------------------
home="$work/home dir"
mkdir "$home"
rm -f "$record"
status=$(run HOME="$home" XDG_CACHE_HOME=relative PATH="$work/bin")
expect_eq "relative XDG_CACHE_HOME status" "$status" 0
if wait_for_record; then
  expect_arguments "file://$work/home%20dir/.cache/Ovalune%20Studio/studio.html" "$home/.cache/Ovalune Studio/Profile"
fi
cmp -s "$page" "$home/.cache/Ovalune Studio/studio.html" || fail "no page under \$HOME/.cache"
[[ ! -e $work/cwd/relative ]] || fail "a relative XDG_CACHE_HOME was used"

# --- No browser and no opener: the message and status 1 -------------------------------
no_browser="Could not open the studio. Install Microsoft Edge, Google Chrome or Chromium, or set a default web browser."
for path_setting in "PATH=" "PATH=::" "NO_PATH=1"; do
  status=$(run HOME="$work/home" XDG_CACHE_HOME="$cache" "$path_setting")
  expect_eq "status with $path_setting" "$status" 1
  expect_stderr "$no_browser"
  cmp -s "$page" "$app/studio.html" || fail "the page is not installed when no browser opens it"
  no_temp_left "$app"
  [[ ! -e $work/cwd-program-ran ]] || fail "with $path_setting a program in the working folder ran"
done

# --- Neither HOME nor XDG_CACHE_HOME -----------------------------------------------------
status=$(run PATH="$work/bin")
expect_eq "status without HOME" "$status" 1
expect_stderr '$HOME is not defined'

# --- File-system failures carry the system's reason and leave nothing behind ----------
printf 'not a folder' >"$work/a file"
status=$(run XDG_CACHE_HOME="$work/a file" PATH="$work/bin")
expect_eq "status with a file as cache folder" "$status" 1
expect_stderr "Could not create the folder $work/a file/Ovalune Studio: Not a directory."

mkdir "$work/file cache"
printf 'not a folder' >"$work/file cache/Ovalune Studio"
status=$(run XDG_CACHE_HOME="$work/file cache" PATH="$work/bin")
expect_eq "status with a file as application folder" "$status" 1
expect_stderr "Could not create the folder $work/file cache/Ovalune Studio: Not a directory."

blocked="$work/blocked cache/Ovalune Studio"
mkdir -p "$blocked/studio.html"
rm -f "$record"
status=$(run XDG_CACHE_HOME="$work/blocked cache" PATH="$work/bin")
expect_eq "status with a folder at the page's path" "$status" 1
expect_stderr "Could not replace $blocked/studio.html: Is a directory."
no_temp_left "$blocked"
[[ -d $blocked/studio.html ]] || fail "the folder at the page's path was changed"

if ((failed)); then exit 1; fi
echo "posix launcher: all checks passed"
