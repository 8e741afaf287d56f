# Shared by the scripts: paths and the Firebird lock folder.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The build folder: build/, or the one QUELMORA_BUILD_DIR names (a second
# build beside it).
BUILD="${QUELMORA_BUILD_DIR:-$ROOT/build}"

# The embedded engine keeps its lock files in /tmp/firebird, which only root
# and the firebird group may write; anyone else gets a lock folder of their own.
if [ -z "${FIREBIRD_LOCK:-}" ] && [ ! -w /tmp/firebird ] && [ "$(id -u)" -ne 0 ]; then
  export FIREBIRD_LOCK="${XDG_RUNTIME_DIR:-/tmp}/quelmora-firebird-$(id -u)"
  mkdir -p "$FIREBIRD_LOCK"
fi

build_all() {
  # CI treats warnings as errors; elsewhere the build keeps its setting, so
  # switching between scripts/run and scripts/test rebuilds nothing.
  local options=()
  if [ -n "${CI:-}" ]; then options+=(-DQUELMORA_WERROR=ON); fi
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
  cmake --build "$BUILD" --parallel 2
}
