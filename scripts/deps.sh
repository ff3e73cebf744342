#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build, run and test Hollenby.
# Idempotent: installs only missing packages, runs `npm ci` only when the lock file changed.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config dpkg-dev desktop-file-utils
  libsqlite3-dev libpq-dev postgresql-15 libxlsxwriter-dev libzip-dev libexpat1-dev libcrypt-dev libpcre2-dev libfmt-dev
  nlohmann-json3-dev libcpp-httplib-dev libssl-dev
  libgtest-dev googletest
  libgtk-3-dev libwebkit2gtk-4.1-dev
  fonts-noto-cjk
  python3 python3-openpyxl
  libreoffice-calc-nogui
  nodejs npm clang-format
  chromium xvfb xauth webkit2gtk-driver x11-utils
)

missing=()
for p in "${packages[@]}"; do
  # node and npm may come from elsewhere than Debian; a working binary is enough
  if [[ $p == nodejs ]] && command -v node >/dev/null; then continue; fi
  if [[ $p == npm ]] && command -v npm >/dev/null; then continue; fi
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  echo "deps: installing ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [[ -f frontend/package-lock.json ]]; then
  stamp=frontend/node_modules/.lock-stamp
  if [[ ! -f $stamp ]] || ! cmp -s frontend/package-lock.json "$stamp"; then
    (cd frontend && npm ci --no-audit --no-fund --loglevel=error)
    cp frontend/package-lock.json "$stamp"
  fi
fi
