#!/usr/bin/env bash
# Quillmark beside the reference tools on the same data in the same run, as whole processes:
# median seconds of BENCH_PAIRS runs each, and the ratio. Called by bench.sh with the servers up
# and the QM_* variables set; $1 is the bench build folder.
set -euo pipefail
bin=$1/bin
rows=${BENCH_ROWS:-1000000}
pairs=${BENCH_PAIRS:-5}
work=$(mktemp -d /tmp/quillmark-ratio.XXXXXX)
trap 'rm -rf "$work"' EXIT

now() { date +%s%N; }
# Runs "$@" once and prints the wall time in seconds.
secs() { local t0; t0=$(now); "$@" >/dev/null 2>"$work/last.err" || { cat "$work/last.err" >&2; return 1; }
         awk -v a="$t0" -v b="$(now)" 'BEGIN { printf "%.3f\n", (b - a) / 1e9 }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# pair NAME GOAL "our command" "reference command": alternating runs, medians, ratio.
pair() {
  local name=$1 goal=$2 ours=$3 ref=$4 a=() b=()
  for _ in $(seq "$pairs"); do a+=("$(secs bash -c "$ours")"); b+=("$(secs bash -c "$ref")"); done
  local qa qb; qa=$(printf '%s\n' "${a[@]}" | median); qb=$(printf '%s\n' "${b[@]}" | median)
  awk -v n="$name" -v qa="$qa" -v qb="$qb" -v g="$goal" \
    'BEGIN { printf "%-34s %8.3f s %8.3f s %7.2fx   goal %s\n", n, qa, qb, qa / qb, g }'
}

printf '%-34s %10s %10s %8s\n' "work ($rows rows)" quillmark reference ratio

# The same five columns on every server: an integer, a short text, a numeric(12,2), a timestamp
# and a nullable text.
lite=$work/ratio.db
sqlite3 "$lite" "create table t(id integer, name varchar(40), amount numeric(12,2), taken timestamp, note text);
  insert into t with recursive s(i) as (select 1 union all select i + 1 from s where i < $rows)
  select i, 'name ' || i, round(i * 1.25, 2), '2024-01-02 03:04:05', case when i % 3 = 0 then null else 'note ' || i end from s;"
pair "text export, SQLite" 1.2x \
  "'$bin/qm_export' QSQLITE '$lite' '' '' '' '' 'select * from t' '$work/lite.txt'" \
  "sqlite3 -csv '$lite' 'select * from t' > '$work/lite.csv'"

export PGPASSWORD=$QM_PG_PASSWORD PGOPTIONS="-c client_min_messages=warning"
PSQL=(psql -h "$QM_PG_HOST" -p "$QM_PG_PORT" -U "$QM_PG_USER" -d "$QM_PG_DB" -qtA -v ON_ERROR_STOP=1)
"${PSQL[@]}" -c "drop table if exists ratio_t" -c "create table ratio_t(id integer, name varchar(40), amount numeric(12,2), taken timestamp, note text)" \
  -c "insert into ratio_t select i, 'name ' || i, i * 1.25, timestamp '2024-01-02 03:04:05' + i * interval '1 second', case when i % 3 = 0 then null else 'note ' || i end from generate_series(1, $rows) i"
pg_args="'$QM_PG_DB' '$QM_PG_HOST' '$QM_PG_PORT' '$QM_PG_USER' '$QM_PG_PASSWORD'"
pair "text export, PostgreSQL" 1.5x \
  "'$bin/qm_export' QPSQL $pg_args 'select * from ratio_t' '$work/pg.txt'" \
  "psql -h '$QM_PG_HOST' -p '$QM_PG_PORT' -U '$QM_PG_USER' -d '$QM_PG_DB' -c \"\\copy (select * from ratio_t) to '$work/pg.csv'\""
pair "grid rows, PostgreSQL" "-" \
  "'$bin/qm_export' QPSQL $pg_args 'select * from ratio_t' grid" \
  "psql -h '$QM_PG_HOST' -p '$QM_PG_PORT' -U '$QM_PG_USER' -d '$QM_PG_DB' -c \"\\copy (select * from ratio_t) to '$work/pg.csv'\""

MY=(mariadb -h "$QM_MY_HOST" -P "$QM_MY_PORT" -u "$QM_MY_USER" "-p$QM_MY_PASSWORD" "$QM_MY_DB")
"${MY[@]}" -e "drop table if exists ratio_t; create table ratio_t(id integer, name varchar(40), amount decimal(12,2), taken datetime, note text);
  insert into ratio_t select seq, concat('name ', seq), seq * 1.25, timestamp '2024-01-02 03:04:05' + interval seq second,
  if(seq % 3 = 0, null, concat('note ', seq)) from seq_1_to_$rows;"
my_args="'$QM_MY_DB' '$QM_MY_HOST' '$QM_MY_PORT' '$QM_MY_USER' '$QM_MY_PASSWORD'"
pair "text export, MariaDB" 2x \
  "'$bin/qm_export' QMYSQL $my_args 'select * from ratio_t' '$work/my.txt'" \
  "mariadb -h '$QM_MY_HOST' -P '$QM_MY_PORT' -u '$QM_MY_USER' -p'$QM_MY_PASSWORD' '$QM_MY_DB' --batch --raw -e 'select * from ratio_t' > '$work/my.tsv'"
# The same rows through a prepared statement, as a query tab with a named parameter runs it.
pair "text export, MariaDB, :parameter" 2x \
  "'$bin/qm_export' QMYSQL $my_args 'select * from ratio_t where id >= :low' '$work/myp.txt'" \
  "mariadb -h '$QM_MY_HOST' -P '$QM_MY_PORT' -u '$QM_MY_USER' -p'$QM_MY_PASSWORD' '$QM_MY_DB' --batch --raw -e 'select * from ratio_t where id >= 0' > '$work/myp.tsv'"
for shape in "memory|select * from ratio_t" ":parameter|select * from ratio_t where id >= :low"; do
  "$bin/qm_export" QMYSQL "$QM_MY_DB" "$QM_MY_HOST" "$QM_MY_PORT" "$QM_MY_USER" "$QM_MY_PASSWORD" \
    "${shape#*|}" "$work/my.txt" 2>&1 | sed -n 's/^peak \([0-9]*\) KB/\1/p' \
    | awk -v n="text export, MariaDB, ${shape%%|*}" \
      '{ printf "%-34s %8.1f MB peak resident    goal: growth under 64 MB\n", n, $1 / 1024 }'
done

"$bin/dbf_ref" write "$rows" "$work/ref.dbf"
"$bin/qm_dbf" write "$rows" "$work/qm.dbf"
pair "DBF read" 1.2x "'$bin/qm_dbf' read '$work/qm.dbf'" "'$bin/dbf_ref' read '$work/qm.dbf'"
pair "DBF write" "keep 1.0x" "'$bin/qm_dbf' write $rows '$work/qm2.dbf'" "'$bin/dbf_ref' write $rows '$work/ref2.dbf'"

"$bin/qm_rerun" "$QM_PG_HOST" "$QM_PG_PORT" "$QM_PG_DB" "$QM_PG_USER" "$QM_PG_PASSWORD" 'select * from ratio_t' \
  | awk '{ printf "%-34s %8.1f ms %7.1f ms %7.2fx   goal under 100 ms (re-run; reference: a new session)\n", "first rows of a re-run, PostgreSQL", $1, $2, $1 / $2 }'
"${PSQL[@]}" -c "drop table ratio_t"
"${MY[@]}" -e "drop table ratio_t"
