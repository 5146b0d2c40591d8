#!/usr/bin/env bash
# scripts/check-layers passes on the tree and fails on each include that runs
# the wrong way, naming the file and the include.
set -uo pipefail
src_root=${1:?source root}
check="$src_root/scripts/check-layers"
fail=0

if ! out=$("$check" "$src_root" 2>&1); then
  echo "FAIL: the tree itself breaks the layers:"; echo "$out"; fail=1
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# file to change | include added | expected to pass (1) or fail (0)
cases='
journal/journal_controller.cpp|app/ui/main_form.h|0
journal/ui/event_forms.cpp|app/ui/main_form.h|0
params/ui/param_form.cpp|app/main_controller.h|0
core/store.h|journal/journal_controller.h|0
common/records.h|core/store.h|0
link/link_mb.h|app/main_controller.h|0
archive/archive_zip.cpp|journal/journal_controller.h|0
service/passport_controller.cpp|params/param_controller.h|0
app/main_controller.cpp|journal/journal_controller.h|1
app/ui/main_form.cpp|journal/ui/event_forms.h|1
journal/ui/event_forms.cpp|core/shell.h|1
'
while IFS='|' read -r file inc expect; do
  [ -n "$file" ] || continue
  rm -rf "$tmp/tree"; mkdir -p "$tmp/tree"
  cp -r "$src_root/src" "$tmp/tree/src"
  printf '#include "%s"\n' "$inc" >>"$tmp/tree/src/$file"
  if out=$("$check" "$tmp/tree" 2>&1); then got=1; else got=0; fi
  if [ "$got" != "$expect" ]; then
    echo "FAIL: $file + $inc: expected $( [ "$expect" = 1 ] && echo pass || echo failure ), got:"; echo "$out"; fail=1
  elif [ "$expect" = 0 ] && ! grep -q "$file: includes \"$inc\"" <<<"$out"; then
    echo "FAIL: $file + $inc: the message does not name the file and the include:"; echo "$out"; fail=1
  fi
done <<<"$cases"

[ "$fail" = 0 ] && echo "check-layers: all cases as expected"
exit "$fail"
