# Shared by the scripts of db/: the isql program, for embedded use by an
# ordinary user a lock folder of its own, the upgrade steps in order
# (create- and upgrade-database), and the running of a step's batches
# (upgrade-database and count-statistics).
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

# The lines that open the database in isql; $quoted is the target with its
# quotes doubled.
connect() {
  echo "SET SQL DIALECT 3;"
  echo "SET NAMES UTF8;"
  echo "CONNECT '${quoted}';"
}

# The query on the first line of a step's file: /* LABEL: QUERY */
first_line_query() {
  local label="$1" file="$2" line
  line="$(head -n 1 "$file")"
  case "$line" in
    "/* ${label}: "*" */") line="${line#"/* ${label}: "}"; echo "${line%" */"}" ;;
  esac
}

# Whether the database has the step's object (the query on its first line).
present() {
  local query
  query="$(first_line_query "present when" "$1")"
  if [ -z "$query" ]; then
    echo "$(basename "$1"): the first line does not say when the step is present" >&2
    exit 1
  fi
  local answer
  answer="$({
    connect
    echo "SET HEADING OFF;"
    echo "SELECT 'PRESENT' FROM RDB\$DATABASE WHERE EXISTS (${query});"
  } | "$isql" -q -b)"
  [[ "$answer" == *PRESENT* ]]
}

# Runs the batches of a step's .batch file (see upgrade-database), each
# line of progress headed by LABEL (the step's file name when none).
run_batches() {
  local step="$1" batch="${1%.sql}.batch" label="${2:-$(basename "$1")}"
  [ -e "$batch" ] || return 0
  local count_query total after="NULL" written=0 statement answer key rows
  count_query="$(first_line_query rows "$batch")"
  if [ -z "$count_query" ]; then
    echo "$(basename "$batch"): the first line does not say how to count the rows" >&2
    exit 1
  fi
  total="$({ connect; echo "SET HEADING OFF;"; echo "${count_query};"; } | "$isql" -q -b)"
  total="${total//[[:space:]]/}"
  while :; do
    statement="$(cat "$batch")"
    statement="${statement//"{AFTER}"/$after}"
    answer="$({ connect; echo "SET HEADING OFF;"; echo "$statement"; echo "COMMIT;"; } | "$isql" -q -b)"
    key="" rows=""
    read -r key rows <<<"$(echo "$answer" | grep -v '^[[:space:]]*$' | head -n 1)" || true
    if [ -z "$rows" ] || [ "$rows" = 0 ]; then break; fi
    written=$((written + rows))
    after="x'${key}'"
    echo "${label}: ${written} of ${total} rows done"
  done
}
