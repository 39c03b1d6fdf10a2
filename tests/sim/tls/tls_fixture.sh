#!/usr/bin/env bash
# Test fixture for the HTTPS clients: "start DIR CA_TOOL" makes throw-away test
# keys (a test CA with a certificate for DNS:localhost, and an untrusted CA
# with one of its own), adds the test CA to the Wine prefix's root store with
# CA_TOOL (it must be there before a test process starts, as the store is read
# once per process) and starts tls_server.py on DIR. "stop DIR" ends it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
action=$1
dir=$2

stop_server() {
  if [ -f "$dir/server.pid" ]; then
    kill "$(cat "$dir/server.pid")" 2>/dev/null || true
    rm -f "$dir/server.pid"
  fi
}
if [ "$action" = stop ]; then
  stop_server
  exit 0
fi

tool=$3
mkdir -p "$dir"
stop_server
cd "$dir"
rm -rf requests ports replies.txt

# RSA keys, valid for a month and made again a day before they end: nothing
# here is worth keeping.
if [ -f ca.pem ] && ! openssl x509 -checkend 86400 -noout -in ca.pem >/dev/null 2>&1; then
  rm -f ./*.pem ./*.key ./*.csr ./*.ext ./*.srl
fi
make_ca() {  # name subject
  [ -f "$1.pem" ] && return
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.pem" -days 30 -subj "/CN=$2" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}
make_leaf() {  # name ca
  [ -f "$1.pem" ] && return
  openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/CN=localhost" 2>/dev/null
  printf 'subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n' >"$1.ext"
  openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -CAcreateserial -out "$1.pem" -days 30 \
    -extfile "$1.ext" 2>/dev/null
}
make_ca ca "Zorvane Test CA"
make_leaf leaf ca
make_ca rogue-ca "Untrusted Test CA"
make_leaf rogue-leaf rogue-ca

# Wine's drive Z: is the Unix root.
"${WINELOADER:-wine}" "$tool" "Z:${dir//\//\\}\\ca.pem" </dev/null

python3 "$here/tls_server.py" "$dir" </dev/null >/dev/null 2>&1 &
echo $! >server.pid
for _ in $(seq 100); do
  [ -f ports ] && exit 0
  sleep 0.05
done
echo "tls_server.py did not start" >&2
exit 1
