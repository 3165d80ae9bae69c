#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Prepares a Firebird 3 server for one team's VORN projects: a folder only the server can enter,
# an alias for it in databases.conf, the folder in DatabaseAccess, and optionally the Srp user
# who creates the team's projects. Safe to run again; it changes only what is missing.
set -euo pipefail

me=prepare-server
# Where Debian's server keeps its security database ($(dir_secDb) in databases.conf).
debian_sec_dir=/var/lib/firebird/3.0/system
debian_root=/usr/lib/x86_64-linux-gnu/firebird/3.0

usage() {
  cat <<'USAGE'
usage: prepare-server.sh FOLDER ALIAS [--owner USER] [--config DIR] [--server-user USER]

  FOLDER   absolute path of the team's folder on this server (created if missing)
  ALIAS    the name engineers type: inet://SERVER/ALIAS is FOLDER/ALIAS.fdb
  --owner USER        also create the Srp user USER (if missing) and let it create databases;
                      the password comes from VORN_OWNER_PASSWORD or is asked on the terminal.
                      The server must be stopped for this step: it holds its security database.
  --config DIR        the server's configuration folder (default: $FIREBIRD, else /etc/firebird/3.0)
  --server-user USER  the account the server runs as (default: the owner of its security database)
USAGE
}

fail() {
  echo "$me: $*" >&2
  exit 1
}

folder='' alias='' owner='' server_user=''
config=${FIREBIRD:-/etc/firebird/3.0}
positional=()
while [ $# -gt 0 ]; do
  case $1 in
    --owner) [ $# -ge 2 ] || { usage >&2; exit 2; }; owner=$2; shift 2 ;;
    --owner=*) owner=${1#*=}; shift ;;
    --config) [ $# -ge 2 ] || { usage >&2; exit 2; }; config=$2; shift 2 ;;
    --config=*) config=${1#*=}; shift ;;
    --server-user) [ $# -ge 2 ] || { usage >&2; exit 2; }; server_user=$2; shift 2 ;;
    --server-user=*) server_user=${1#*=}; shift ;;
    -h|--help) usage; exit 0 ;;
    --) shift; positional+=("$@"); break ;;
    -*) echo "$me: unknown option $1" >&2; usage >&2; exit 2 ;;
    *) positional+=("$1"); shift ;;
  esac
done
[ ${#positional[@]} -eq 2 ] || { usage >&2; exit 2; }
folder=${positional[0]} alias=${positional[1]}

# The names end up in two configuration files whose syntax has no quoting.
case $folder in
  /*) ;;
  *) fail "FOLDER must be an absolute path: $folder" ;;
esac
[[ $folder =~ ^[A-Za-z0-9/._+-]+$ ]] ||
  fail "FOLDER may hold only letters, digits and / . _ + -: $folder"
folder=$(realpath -m -- "$folder")
[ "$folder" != / ] || fail "FOLDER cannot be /"
[[ $alias =~ ^[A-Za-z0-9][A-Za-z0-9._-]*$ ]] ||
  fail "ALIAS may hold only letters, digits and . _ - (and starts with a letter or digit): $alias"
[ "${alias,,}" != security.db ] || fail "security.db is the server's own alias"
if [ -n "$owner" ]; then
  [[ $owner =~ ^[A-Za-z][A-Za-z0-9_]{0,30}$ ]] ||
    fail "USER may hold only letters, digits and _ (31 at most, starting with a letter): $owner"
  owner=${owner^^}
  [ "$owner" != SYSDBA ] || fail "SYSDBA needs no grant"
fi

[ -d "$config" ] || fail "no configuration folder $config (give it with --config)"
config=$(cd "$config" && pwd)
# Debian links the files of the server's root to /etc; edit the file, not the link.
conf=$(readlink -f -- "$config/firebird.conf")
dbconf=$(readlink -f -- "$config/databases.conf")
[ -f "$conf" ] || fail "no $config/firebird.conf"
[ -f "$dbconf" ] || fail "no $config/databases.conf"
[ -w "$conf" ] && [ -w "$dbconf" ] || fail "cannot write $conf and $dbconf (run as root)"

database=$folder/$alias.fdb

# Values of top-level "KEY = VALUE" lines (not inside a { } block), comments dropped.
conf_values() {
  awk -v key="$(printf '%s' "$2" | tr '[:upper:]' '[:lower:]')" '
    { line = $0; sub(/#.*/, "", line) }
    line ~ /^[ \t]*\{/ { depth++ }
    line ~ /\}[ \t]*$/ { if (depth > 0) depth--; next }
    depth == 0 && index(line, "=") {
      name = substr(line, 1, index(line, "=") - 1)
      value = substr(line, index(line, "=") + 1)
      gsub(/^[ \t]+|[ \t]+$/, "", name)
      gsub(/^[ \t]+|[ \t]+$/, "", value)
      if (tolower(name) == key) print value
    }' "$1"
}

# Every check comes first, so that a refusal leaves everything as it was.
alias_present=0
while IFS= read -r mapped; do
  if [ "$mapped" = "$database" ]; then
    alias_present=1
  else
    fail "alias $alias (or one that differs only in case) is already mapped to $mapped in $dbconf; nothing changed"
  fi
done < <(conf_values "$dbconf" "$alias")

mapfile -t access_lines < <(conf_values "$conf" DatabaseAccess)
[ ${#access_lines[@]} -le 1 ] ||
  fail "$conf sets DatabaseAccess ${#access_lines[@]} times; keep one and run again; nothing changed"
access=${access_lines[0]:-Full}
access_kind=${access%%[ 	]*}
access_kind=${access_kind,,}
new_access=
case $access_kind in
  restrict)
    list=${access#*[Rr][Ee][Ss][Tt][Rr][Ii][Cc][Tt]}
    covered=0
    IFS=';' read -ra trees <<< "$list"
    for tree in "${trees[@]}"; do
      tree=$(echo "$tree" | sed 's/^[ \t]*//; s/[ \t]*$//; s:/*$::')
      [ -n "$tree" ] || continue
      case $folder/ in
        "$tree"/*) covered=1 ;;
      esac
    done
    if [ $covered -eq 0 ]; then
      list=$(echo "$list" | sed 's/^[ \t]*//; s/[ \t;]*$//')
      new_access="Restrict ${list:+$list;}$folder"
    fi
    ;;
  full|none) ;;
  *) fail "cannot read DatabaseAccess = $access in $conf; nothing changed" ;;
esac

# The server's account: the owner of the security database, which it must be able to write.
sec_db=$(conf_values "$conf" SecurityDatabase | tail -n 1)
if [ -z "$sec_db" ] || [[ $sec_db != */* ]]; then
  sec_db=$(conf_values "$dbconf" "${sec_db:-security.db}" | tail -n 1)
fi
sec_db=${sec_db:-'$(dir_secDb)/security3.fdb'}
sec_db=${sec_db//'$(dir_secDb)'/$debian_sec_dir}
if [ -z "$server_user" ]; then
  [ -f "$sec_db" ] || fail "no security database $sec_db; name the server's account with --server-user"
  server_user=$(stat -c %U -- "$sec_db")
fi
id -u "$server_user" >/dev/null 2>&1 || fail "no account $server_user"
server_group=$(id -gn "$server_user")

# Runs a command as the server's account, so that what it creates belongs to the server.
as_server() {
  if [ "$(id -un)" = "$server_user" ]; then
    "$@"
  elif [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid="$server_user" --regid="$server_group" --clear-groups -- "$@"
  else
    fail "run as root or as $server_user"
  fi
}

if [ "$(id -u)" -ne 0 ] && [ "$(id -un)" != "$server_user" ] &&
   { [ ! -d "$folder" ] || [ "$(stat -c %U -- "$folder")" != "$server_user" ]; }; then
  fail "run as root: $folder must belong to $server_user"
fi
[ ! -e "$folder" ] || [ -d "$folder" ] || fail "$folder exists and is no folder; nothing changed"

# The security database, through the embedded engine in a lock folder of its own, so that no
# lock file of another account is left where the server keeps its own.
sec_lock=
cleanup() { [ -z "$sec_lock" ] || rm -rf "$sec_lock"; }
trap cleanup EXIT
security_sql() {
  local root=$config
  if [ ! -d "$config/plugins" ]; then
    # A folder of configuration files only: the engine comes from the package's root, which
    # must read these same files.
    [ "$(readlink -f "$debian_root/firebird.conf")" = "$conf" ] ||
      fail "$config has no plugins/ and is not the configuration of $debian_root"
    root=$debian_root
  fi
  FIREBIRD=$root FIREBIRD_LOCK=$sec_lock FIREBIRD_TMP=$sec_lock \
    as_server isql-fb -q -b -user SYSDBA "$sec_db" 2>&1
}

owner_exists=0 password=
if [ -n "$owner" ]; then
  command -v isql-fb >/dev/null || fail "isql-fb is missing; install firebird3.0-utils"
  [ -f "$sec_db" ] || fail "no security database $sec_db"
  sec_lock=$(mktemp -d)
  [ "$(id -u)" -ne 0 ] || chown "$server_user:$server_group" "$sec_lock"
  if ! found=$(printf "set list on;\nselect count(*) as n from sec\$users where sec\$user_name = '%s' and sec\$plugin = 'Srp';\n" "$owner" | security_sql); then
    if [[ $found == *"incompatible with current"* ]]; then
      fail "the server holds its security database: stop it (systemctl stop firebird3.0), run this again, then start it; nothing changed"
    fi
    fail "cannot read the security database $sec_db: $found"
  fi
  [[ $found =~ N[[:space:]]+0 ]] || owner_exists=1
  if [ $owner_exists -eq 0 ]; then
    if [ -n "${VORN_OWNER_PASSWORD+set}" ]; then
      password=$VORN_OWNER_PASSWORD
      unset VORN_OWNER_PASSWORD
    elif [ -r /dev/tty ] && [ -w /dev/tty ]; then
      read -rsp "Password for $owner: " password < /dev/tty 2> /dev/tty
      echo > /dev/tty
      read -rsp "The same password again: " again < /dev/tty 2> /dev/tty
      echo > /dev/tty
      [ "$password" = "$again" ] || fail "the passwords differ; nothing changed"
      unset again
    else
      fail "no terminal to ask the password of $owner: set VORN_OWNER_PASSWORD; nothing changed"
    fi
    [ -n "$password" ] || fail "an empty password is refused; nothing changed"
    [[ $password != *[[:cntrl:]]* ]] || fail "the password holds a control character; nothing changed"
  fi
fi

done_lines=() left=()

if [ ! -d "$folder" ]; then
  mkdir -p -- "$folder"
  done_lines+=("created $folder")
fi
if [ "$(stat -c '%U:%G %a' -- "$folder")" != "$server_user:$server_group 770" ]; then
  [ "$(id -u)" -ne 0 ] || chown "$server_user:$server_group" "$folder"
  # Engineers reach the projects through the server only.
  chmod 0770 "$folder"
  done_lines+=("$folder belongs to $server_user:$server_group, mode 0770")
fi
as_server test -w "$folder" -a -x "$folder" ||
  fail "$server_user cannot write into $folder (is every folder above it open to $server_user?)"

if [ $alias_present -eq 0 ]; then
  # A last line without its newline would swallow the new one.
  [ ! -s "$dbconf" ] || [ -z "$(tail -c 1 "$dbconf")" ] || echo >> "$dbconf"
  echo "$alias = $database" >> "$dbconf"
  done_lines+=("$dbconf: $alias = $database")
fi

conf_changed=0
if [ -n "$new_access" ]; then
  tmp=$(mktemp "$conf.XXXXXX")
  cp -p -- "$conf" "$tmp"
  awk -v value="$new_access" '
    { line = $0; sub(/#.*/, "", line) }
    line ~ /^[ \t]*\{/ { depth++ }
    line ~ /\}[ \t]*$/ && depth > 0 { depth--; print; next }
    depth == 0 && tolower(line) ~ /^[ \t]*databaseaccess[ \t]*=/ { print "DatabaseAccess = " value; next }
    { print }' "$conf" > "$tmp"
  mv -f -- "$tmp" "$conf"
  conf_changed=1
  done_lines+=("$conf: DatabaseAccess = $new_access")
fi

if [ -n "$owner" ]; then
  if [ $owner_exists -eq 0 ]; then
    # The password goes to isql on its standard input, never on a command line.
    quoted=${password//\'/\'\'}
    out=$(printf "create user %s password '%s' using plugin Srp;\ngrant create database to user %s;\ncommit;\n" \
      "$owner" "$quoted" "$owner" | security_sql) || fail "cannot create the user $owner: $out"
    unset password quoted
    done_lines+=("created the Srp user $owner, who may create databases")
  else
    out=$(printf "grant create database to user %s;\ncommit;\n" "$owner" | security_sql) ||
      fail "cannot let $owner create databases: $out"
    done_lines+=("$owner (an existing user, password unchanged) may create databases")
  fi
fi

if [ ${#done_lines[@]} -eq 0 ]; then
  echo "$me: nothing to change"
else
  for line in "${done_lines[@]}"; do echo "$me: $line"; done
fi

[ $conf_changed -eq 0 ] ||
  left+=("restart the server (systemctl restart firebird3.0): it reads DatabaseAccess only at start")
case $access_kind in
  full) left+=("DatabaseAccess = Full lets users open any file the server can read; Restrict is safer") ;;
  none) left+=("DatabaseAccess = None: projects are reached by their alias only") ;;
esac
wirecrypt=$(conf_values "$conf" WireCrypt | tail -n 1)
[ -z "$wirecrypt" ] || [ "${wirecrypt,,}" = required ] ||
  left+=("set WireCrypt = Required in $conf: VORN refuses a server without encryption")
auth=$(conf_values "$conf" AuthServer | tail -n 1)
[ -z "$auth" ] || [ "${auth,,}" = srp ] || left+=("set AuthServer = Srp in $conf")
bind=$(conf_values "$conf" RemoteBindAddress | tail -n 1)
case ${bind,,} in
  localhost|127.*|::1) left+=("RemoteBindAddress = $bind: only this machine reaches the server; set the lab network's address or remove the line, then restart") ;;
esac
[ -n "$owner" ] ||
  left+=("let a project creator in: run this again with --owner USER while the server is stopped")
for line in "${left[@]}"; do echo "$me: left to do: $line"; done
port=$(conf_values "$conf" RemoteServicePort | tail -n 1)
[ "$port" != 3050 ] || port=
echo "$me: engineers name this project inet://$(hostname -f 2>/dev/null || hostname)${port:+:$port}/$alias"
