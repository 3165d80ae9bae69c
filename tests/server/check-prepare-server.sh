#!/usr/bin/env bash
# scripts/prepare-server.sh against a private server of its own (it stops and restarts it):
# idempotent runs, a refused alias that changes nothing, and projects made by vornctl in the
# prepared folder, by alias and by path.
#   check-prepare-server.sh PRIVATE_SERVER_SH PREPARE_SERVER_SH VORNCTL WORK_DIR
set -euo pipefail
private_server=$1 prepare=$2 vornctl=$3 work=$4

srv=$work/server
teams=$work/teams
rm -rf "$work"
mkdir -p "$teams"
chmod 0755 "$work" "$teams"
trap '"$private_server" stop "$srv"' EXIT
"$private_server" start "$srv" > /dev/null
port=$(sed -n 's/^PORT=//p' "$srv/server.env")

problems=0
check() { # what, then the command that must succeed
  local what=$1
  shift
  if ! "$@"; then
    echo "FAIL: $what"
    sed 's/^/  /' "$work/out"
    problems=$((problems + 1))
  fi
}
fingerprint() { sha256sum "$srv/firebird.conf" "$srv/databases.conf"; ls -la "$teams"; }
prepare() { "$prepare" --config "$srv" "$@" > "$work/out" 2>&1; }
refuses() { ! prepare "$@" && grep -q "nothing changed" "$work/out"; }
vornctlRead() { "$vornctl" --demo read "$1" > "$work/out" 2>&1; }

folder=$teams/a
mapping="team-a = $folder/team-a.fdb"
check "first run" prepare "$folder" team-a
check "second run" prepare "$folder" team-a
check "second run changes nothing" grep -q "nothing to change" "$work/out"
check "the alias once" test "$(grep -cxF "$mapping" "$srv/databases.conf")" -eq 1
check "the folder once in DatabaseAccess" \
  test "$(grep -c "^DatabaseAccess = Restrict $srv;$folder\$" "$srv/firebird.conf")" -eq 1
check "the folder is the server's" \
  test "$(stat -c '%U %a' "$folder")" = "$(stat -c %U "$srv/security3.fdb") 770"

before=$(fingerprint)
for refused in "$teams/b team-a" "$teams/b TEAM-A" "$folder team-a --owner CARL"; do
  # shellcheck disable=SC2086 # the cases are words
  check "refused: $refused" refuses $refused
  check "nothing changed by: $refused" test "$(fingerprint)" = "$before"
done

"$private_server" stop "$srv"
password=$(head -c 12 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')"'x"
export VORN_OWNER_PASSWORD=$password
check "owner created" prepare "$folder" team-a --owner carl < /dev/null
unset VORN_OWNER_PASSWORD
check "the password is not shown" bash -c '! grep -qF -- "$1" "$2"' _ "$password" "$work/out"
"$private_server" restart "$srv"

export ISC_USER=CARL ISC_PASSWORD=$password
for name in team-a "/$folder/second.fdb"; do
  check "vornctl read into $name" \
    vornctlRead "inet://127.0.0.1:$port/$name"
done
check "the projects are in the folder" test -s "$folder/team-a.fdb" -a -s "$folder/second.fdb"

[ $problems -eq 0 ] || exit 1
echo "prepare-server: all checks passed"
