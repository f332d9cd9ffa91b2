#!/usr/bin/env bash
# Each layer library may use only itself, the layers below it and outside libraries: a symbol
# that a layer needs and that only a higher (or unrelated) layer defines is a call up the
# layers. The same rule as linking shared layers with -z defs (MAROWEN_SHARED_LAYERS), checked
# on the static libraries of an ordinary build. Keep the table in step with src/CMakeLists.txt.
# Usage: check_layers.sh BUILD_DIR
set -euo pipefail
lib_dir=$1/src
declare -A below=(
  [platform]=""
  [lang]=""
  [media]="platform"
  [options]="media platform lang"
  [engine]="options media platform lang"
  [widgets]="engine options media platform lang"
  [control]="widgets engine options media platform lang"
  [setup]="control widgets engine options media platform lang"
  [settings]="widgets engine options media platform lang"
  [ringtone]="widgets engine options media platform lang"
  [app]="setup settings ringtone control widgets engine options media platform lang"
  [cli]="engine options media platform lang"
)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for layer in "${!below[@]}"; do
  archive=$lib_dir/libmarowen_$layer.a
  [ -f "$archive" ] || { echo "FAIL: no $archive (a static build is needed)" >&2; exit 1; }
  nm -g --defined-only "$archive" 2>/dev/null | awk 'NF == 3 {print $3}' | sort -u >"$work/$layer.defined"
  nm -g --undefined-only "$archive" 2>/dev/null | awk 'NF == 2 {print $2}' | sort -u >"$work/$layer.undefined"
done
status=0
for layer in "${!below[@]}"; do
  sort -u "$work/$layer.defined" $(for l in ${below[$layer]}; do echo "$work/$l.defined"; done) \
    >"$work/$layer.reachable"
  # Needed, not reachable from below, but defined by another of our layers.
  comm -23 "$work/$layer.undefined" "$work/$layer.reachable" >"$work/$layer.missing"
  for other in "${!below[@]}"; do
    [ "$other" = "$layer" ] && continue
    comm -12 "$work/$layer.missing" "$work/$other.defined" | c++filt | while read -r symbol; do
      echo "FAIL: $layer uses $symbol of $other"
    done
  done
done | tee "$work/violations"
[ -s "$work/violations" ] && status=1
echo "checked ${#below[@]} layers"
exit $status
