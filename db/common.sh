# Shared by the scripts of db/: the isql program, for embedded use by an
# ordinary user a lock folder of its own, the upgrade steps in order and
# their rows in PASSOS_APLICADOS (create- and upgrade-database), and the
# running of a step's batches (upgrade-database and count-statistics).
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

# The SHA-256 of a step's file, in lower-case hexadecimal: what
# PASSOS_APLICADOS holds of the file each step was applied from.
step_sha256() {
  local sum
  sum="$(sha256sum "$1")"
  echo "${sum%% *}"
}

# Whether the step creates PASSOS_APLICADOS: the steps before it are
# recorded once it has run.
creates_step_table() {
  grep -q '^CREATE TABLE PASSOS_APLICADOS ' "$1"
}

# The statement that records a step in PASSOS_APLICADOS: "applied" now,
# or "found" already present, when it was applied being unknown.
record_statement() {
  local step="$1" how="$2" name when
  name="$(basename "$step")"
  if [ "$how" = applied ]; then when="CURRENT_TIMESTAMP"; else when="NULL"; fi
  echo "INSERT INTO PASSOS_APLICADOS (PASSO, ARQUIVO, SHA256, APLICADO_EM) VALUES ($((10#$(step_number "$step"))), '${name//\'/\'\'}', '$(step_sha256 "$step")', ${when});"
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

# The text of the line /* LABEL: TEXT */ of a step's file, if it has one.
labelled_line() {
  local label="$1" file="$2" line
  line="$(grep -m 1 "^/\* ${label}: .* \*/\$" "$file" || true)"
  if [ -n "$line" ]; then line="${line#"/* ${label}: "}"; echo "${line%" */"}"; fi
}

# Whether the query finds a row in the database.
finds_row() {
  local answer
  answer="$({
    connect
    echo "SET HEADING OFF;"
    echo "SELECT 'PRESENT' FROM RDB\$DATABASE WHERE EXISTS ($1);"
  } | "$isql" -q -b)"
  [[ "$answer" == *PRESENT* ]]
}

# Whether the database has the step's object (the query on its first line).
present() {
  local query
  query="$(first_line_query "present when" "$1")"
  if [ -z "$query" ]; then
    echo "$(basename "$1"): the first line does not say when the step is present" >&2
    exit 1
  fi
  finds_row "$query"
}

# Whether the database has PASSOS_APLICADOS, the record of its steps.
has_step_table() {
  finds_row "SELECT 1 FROM RDB\$RELATIONS WHERE RDB\$RELATION_NAME = 'PASSOS_APLICADOS'"
}

# The steps recorded in PASSOS_APLICADOS, one "NNNN FILE SHA256" a line.
recorded_steps() {
  local answer
  answer="$({
    connect
    echo "SET HEADING OFF;"
    echo "SELECT LPAD(CAST(PASSO AS VARCHAR(10)), 4, '0') || ' ' || ARQUIVO || ' ' || SHA256"
    echo "FROM PASSOS_APLICADOS ORDER BY PASSO;"
  } | "$isql" -q -b)" || return 1
  grep -v '^[[:space:]]*$' <<<"$answer" || true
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
