#!/usr/bin/env bash
# The real Windows launcher under Wine, in a fresh prefix, with a fake
# msedge.exe that records its arguments: the browser's arguments, the page
# bytes, the clean-up, a second launch, and the shape of the executable.
# Usage: wine-launcher.sh WIN_BUILD_DIR PAGE
#   WIN_BUILD_DIR holds OvaluneStudio.exe and test/fake-browser.exe.
set -euo pipefail

win=$(realpath "$1")
page=$(realpath "$2")
exe=$win/OvaluneStudio.exe
fake=$win/test/fake-browser.exe
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
objdump=x86_64-w64-mingw32-objdump
for tool in "$wine" "$wineserver" "$(command -v "$objdump" || echo "$objdump")" "$exe" "$fake"; do
  [[ -e $tool ]] || { echo "FAIL: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d /tmp/ovalune-wine.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine turns Unix arguments into UTF-16 by the locale; the cache path below is not ASCII.
export LC_ALL=C.UTF-8
# No display: nothing may pop up on a developer's screen, and a box would wait forever.
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
expect_eq() { # what actual expected
  [[ $2 == "$3" ]] || fail "$1: got [$2], expected [$3]"
}

# --- The executable: 64-bit, windowed, no MinGW runtime DLL -----------------------------
headers=$("$objdump" -p "$exe")
grep -Eq '^Magic[[:space:]]+020b[[:space:]]+\(PE32\+\)' <<<"$headers" || fail "not a PE32+ image"
grep -Eq '^Subsystem[[:space:]]+0+2[[:space:]]' <<<"$headers" || fail "not the Windows GUI subsystem"
dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
[[ -n $dlls ]] || fail "no imported DLL listed"
while read -r dll; do
  [[ -z $dll ]] && continue
  shopt -s nocasematch
  [[ $dll =~ ^(kernel32|user32|shell32|advapi32|msvcrt|ucrtbase|api-ms-win-crt-.*)\.dll$ ]] ||
    fail "imports $dll, which a bare Windows does not have"
  shopt -u nocasematch
done <<<"$dlls"

# --- A fresh prefix whose local application data folder holds a space ---------------------
"$wine" wineboot -i >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; fail "wineboot failed"; exit 1; }
"$wineserver" -w
# Wine rebuilds LOCALAPPDATA from the user's shell folder at every session start,
# overriding any Unix or HKCU\Environment value, so the folder itself is moved,
# as a user who relocates it on Windows would.
local_win='C:\Local Cache Zoë'
local_unix="$WINEPREFIX/drive_c/Local Cache Zoë"
"$wine" reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders' \
  /v 'Local AppData' /t REG_EXPAND_SZ /d "$local_win" /f >/dev/null
"$wineserver" -w
# Compared inside Windows: cmd prints in a console code page, not UTF-8.
seen=$("$wine" cmd /c "if \"%LOCALAPPDATA%\"==\"$local_win\" (echo same) else (echo %LOCALAPPDATA%)" | tr -d '\r')
"$wineserver" -w
if [[ $seen != same ]]; then
  fail "the prefix's LOCALAPPDATA is [$seen], not [$local_win]"
  exit 1
fi

edge="$WINEPREFIX/drive_c/Program Files/Microsoft/Edge/Application"
mkdir -p "$edge"
cp "$fake" "$edge/msedge.exe"
record=$edge/args.txt
app="$local_unix/Ovalune Studio"

launch() { # what
  rm -f "$record"
  local status=0
  timeout 120 "$wine" "$exe" >"$work/out" 2>&1 || status=$?
  # Waits for the browser too: the launcher does not.
  "$wineserver" -w
  expect_eq "$1: exit status" "$status" 0
  if [[ ! -f $record ]]; then
    fail "$1: the fake browser recorded nothing"
    return
  fi
  local args=()
  mapfile -t args <"$record"
  expect_eq "$1: argument count" "${#args[@]}" 3
  expect_eq "$1: --app" "${args[0]-}" "--app=file:///C:/Local%20Cache%20Zo%C3%AB/Ovalune%20Studio/studio.html"
  expect_eq "$1: --user-data-dir" "${args[1]-}" "--user-data-dir=$local_win\\Ovalune Studio\\Profile"
  expect_eq "$1: third argument" "${args[2]-}" "--no-first-run"
  cmp -s "$page" "$app/studio.html" || fail "$1: the written page differs from $page"
  local left
  left=$(find "$app" -maxdepth 1 -name 'app-*.tmp')
  [[ -z $left ]] || fail "$1: temporary files left: $left"
}

launch "first launch"
printf 'damaged' >"$app/studio.html"
launch "second launch over a damaged page"

if ((failed)); then exit 1; fi
echo "windows launcher under wine: all checks passed"
