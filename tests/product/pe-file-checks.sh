# Shared by the checks of the shipped programs as files: a counter of checks,
# and the parts of the program file they look at (headers, imports,
# resources, manifest, strings). Source it with the program, objdump and
# windres as its arguments.
# shellcheck shell=bash
exe="$1"; objdump="$2"; windres="$3"
strings_tool="${objdump%objdump}strings"
passed=0; failed=0
check() {  # check DESCRIPTION COMMAND...
  local what="$1"; shift
  if "$@" >/dev/null 2>&1; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $what"; fi
}
has() { grep -qE -- "$2" <<<"$1"; }
lacks() { ! grep -qiE -- "$2" <<<"$1"; }
# The summary line; the exit status says whether every check passed.
report() {
  echo "$(basename "$0"): $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# DLLs of the system's KnownDLLs list, which Windows loads from the system
# folder only, never from the folder of the program.
known_dlls="ADVAPI32 COMDLG32 GDI32 IMM32 KERNEL32 MSVCRT OLE32 OLEAUT32 PSAPI RPCRT4 SETUPAPI SHELL32 SHLWAPI USER32 WS2_32"

source_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build_tree="$(cd "$(dirname "$exe")/.." && pwd)"

headers="$("$objdump" -p "$exe")"
resources="$("$windres" -i "$exe" -O rc 2>/dev/null)"
text="$("$strings_tool" -a "$exe")"
imports="$(grep 'DLL Name:' <<<"$headers" | awk '{print toupper($3)}' | sed 's/\.DLL$//')"
# The manifest's text on one line, every run of white space one blank.
manifest="$(sed -n '/^1 24 /,/^END/p' <<<"$resources" | sed -n 's/^ *"\(.*\)"$/\1/p' |
  sed 's/""/"/g; s/\\n/ /g' | tr -s '[:space:]' ' ')"
has_manifest() { has "$manifest" "$1"; }
