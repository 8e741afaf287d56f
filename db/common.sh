# Shared by create-database, upgrade-database and compact-database: the
# isql program, for embedded use by an ordinary user a lock folder of its
# own, and the upgrade steps in order (create- and upgrade-database).
if [ -z "${FIREBIRD_LOCK:-}" ] && [ ! -w /tmp/firebird ] && [ "$(id -u)" -ne 0 ]; then
  export FIREBIRD_LOCK="${XDG_RUNTIME_DIR:-/tmp}/quelmora-firebird-$(id -u)"
  mkdir -p "$FIREBIRD_LOCK"
fi

isql=isql-fb
command -v "$isql" >/dev/null 2>&1 || isql=/usr/bin/isql-fb

# The upgrade steps in the order they apply: db/upgrades/NNNN-name.sql.
upgrade_steps() {
  local step
  for step in "$here"/upgrades/[0-9][0-9][0-9][0-9]-*.sql; do
    [ -e "$step" ] && echo "$step"
  done
}

# The step's number, the four digits that begin its file name.
step_number() {
  local name
  name="$(basename "$1")"
  echo "${name%%-*}"
}
