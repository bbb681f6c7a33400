# Shared by run-wine-tests and make-screenshots (sourced): the Windows build's files, the
# fixtures made with openssl, and a fresh Wine prefix under a virtual X display.

# Sets exe, tests and module from the build folder $1.
find_windows_build() {
  build=$(realpath "$1")
  exe=$(find "$build" -name tokencert.exe -print -quit)
  tests=$(find "$build" -name wintests.exe -print -quit)
  module=$(find "$build" -name memtoken.dll -print -quit)
  [ -n "$exe" ] && [ -n "$tests" ] && [ -n "$module" ] || { echo "Windows build incomplete in $build" >&2; return 2; }
}

# The path of a Unix file as Wine's Z: drive shows it.
winpath() { local p=${1//\//\\}; echo "Z:$p"; }

# Key A with an older and a newer self-signed certificate in folder $1; the newer one carries
# the subject key identifier that a run gives all three objects as CKA_ID. Folders: new (the
# newer certificate), same (the token's own), empty; and an EC key with its certificate.
make_fixtures() {
  local fx=$1
  mkdir -p "$fx/new" "$fx/same" "$fx/empty"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$fx/a.key" -subj /CN=KeyA -days 60 -outform DER \
    -out "$fx/a-old.der" 2>/dev/null
  openssl req -x509 -key "$fx/a.key" -subj /CN=KeyA -days 400 -outform DER -out "$fx/a-new.der"
  openssl rsa -in "$fx/a.key" -noout -modulus | cut -d= -f2 >"$fx/a.modulus"
  openssl x509 -inform DER -in "$fx/a-new.der" -noout -ext subjectKeyIdentifier | tail -n 1 | tr -d ' :\n' \
    >"$fx/a-new.ski"
  [ -s "$fx/a-new.ski" ] || { echo "openssl made no subject key identifier" >&2; return 2; }
  cp "$fx/a-new.der" "$fx/new/a-new.cer"
  cp "$fx/a-old.der" "$fx/same/a-old.crt"
  # EC key B (P-256) with a certificate in folder ec; b.point is its CKA_EC_POINT: an OCTET
  # STRING around the uncompressed point that ends the public key's DER.
  mkdir -p "$fx/ec"
  openssl ecparam -name prime256v1 -genkey -noout -out "$fx/b.key"
  openssl req -x509 -key "$fx/b.key" -subj /CN=KeyB -days 400 -outform DER -out "$fx/b-new.der"
  { printf '0441'; openssl ec -in "$fx/b.key" -pubout -outform DER 2>/dev/null | tail -c 65 | od -An -tx1 | tr -d ' \n'; } \
    >"$fx/b.point"
  openssl x509 -inform DER -in "$fx/b-new.der" -noout -ext subjectKeyIdentifier | tail -n 1 | tr -d ' :\n' \
    >"$fx/b-new.ski"
  cp "$fx/b-new.der" "$fx/ec/b-new.cer"
}

# Wine's settings for a prefix in folder $1 (made by in_wine_desktop).
use_wine_prefix() {
  export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
}

# Runs the script $1 with bash (further arguments passed on) in a fresh prefix whose windows
# live on Wine's own 800x600 virtual desktop, so no window manager is waited for.
in_wine_desktop() {
  local script=$1; shift
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    set -e
    wineboot -i >/dev/null 2>&1
    # Wine'"'"'s own fonts (Debian: fonts-wine), which this prefix would not find by itself:
    # Marlett draws the caption buttons.
    if [ -d /usr/share/wine/fonts ]; then cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"; fi
    wine reg add "HKCU\\Software\\Wine\\Explorer" /v Desktop /d Default /f >/dev/null
    wine reg add "HKCU\\Software\\Wine\\Explorer\\Desktops" /v Default /d 800x600 /f >/dev/null
    wineserver -w
    status=0
    bash -c "$0" script "$@" || status=$?
    wineserver -k || true
    exit $status
  ' "$script" "$@"
}
