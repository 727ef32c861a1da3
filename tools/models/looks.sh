#!/bin/sh
# Screenshots of the game's looks for docs/looks/: the battle at 2400x1080, the battle against each
# enemy, the title, the main menu and the contact sheet of the shop's preview wearing each item.
#   tools/models/looks.sh GAME ASSETS_DIR PREFIX
# writes docs/looks/PREFIX-*.png (e.g. models-before with main's assets, models-after with these).
set -eu
game=$1 assets=$2 prefix=$3
here=$(cd "$(dirname "$0")" && pwd)
out="$here/../../docs/looks"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
shot() {  # NAME SCENE SIZE AT [SAVE]
  save=${5:-$tmp/fresh.db}
  "$game" --headless --assets "$assets" --save "$save" --scene "$2" --window "$3" --at "$4" --screenshot "$out/$prefix-$1.png" >/dev/null
}
enemy_save() {  # INDEX -> a save whose next battle is against that enemy
  python3 - "$tmp/enemy$1.db" "$1" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL CHECK (kind IN ('int', 'text')), "
           "int_value INTEGER, text_value TEXT) STRICT")
db.execute('PRAGMA user_version = 1')
db.execute("INSERT INTO settings VALUES ('IndexEnemy', 'int', ?, NULL)", (int(sys.argv[2]),))
db.commit()
PY
}
shot battle Match 2400x1080 4
for i in 0 1 2 3; do
  enemy_save $i
  shot "enemy$((i + 1))" Match 1280x720 4 "$tmp/enemy$i.db"
done
shot title Title 1280x720 5
shot mainmenu Mainmenu 1280x720 2
SD_ASSETS_DIR="$assets" python3 "$here/contact_sheet.py" "$game" "$out/$prefix-shop-items.png" --assets "$assets" 2>/dev/null
