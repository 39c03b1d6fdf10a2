#!/usr/bin/env bash
# Test certificates for the local HTTPS server: a test CA (installed into the
# Wine prefix's root store before the tests start), a "localhost" certificate
# it signs, and a second CA that nothing trusts with its own "localhost"
# certificate. Made once per build tree; test data only.
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
[ -f localhost.pem ] && [ -f untrusted.pem ] && [ -f ca.der ] && exit 0
leaf() {  # ca-name leaf-name
  openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Zorvane test CA $1" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
    -keyout "$1-ca.key" -out "$1-ca.pem" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj /CN=localhost -keyout "$2.key" -out "$2.csr" 2>/dev/null
  printf 'subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' > "$2.ext"
  openssl x509 -req -in "$2.csr" -CA "$1-ca.pem" -CAkey "$1-ca.key" -CAcreateserial -days 3650 \
    -extfile "$2.ext" -out "$2.pem" 2>/dev/null
}
leaf trusted localhost
leaf untrusted untrusted
openssl x509 -in trusted-ca.pem -outform DER -out ca.der
