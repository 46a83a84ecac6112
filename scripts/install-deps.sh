#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent:
# packages already present are skipped, and the package lists are updated at
# most once, only when something must be installed.
set -euo pipefail

packages=(
    cmake
    python3
    ninja-build
    g++
    ccache
    pkg-config
    libgtest-dev
    libgmock-dev
    libbenchmark-dev
    libboost-context-dev
    libssl-dev
    libicu-dev
    libxerces-c-dev
    libxalan-c-dev
    xsltproc
    libxml2-utils
    nginx-light
    python3-spyne
    python3-zeep
    libcurl4-openssl-dev
    libsqlite3-dev
    libpq-dev
    postgresql
    libpixman-1-dev
    libpng-dev
    libfreetype-dev
    libfontconfig-dev
    libsdl2-dev
    xvfb
    xauth
    xclip
    xdotool
    x11-xkb-utils
    libx11-dev
    fonts-dejavu-core
    fonts-liberation2
    libharfbuzz-dev
    fonts-tlwg-garuda-ttf
    fonts-wqy-microhei
    libpango1.0-dev
    clang
    libclang-rt-14-dev
    lld
    llvm
    perl
    sox
    libgif-dev
    libtiff-dev
    libjpeg62-turbo-dev
    imagemagick
    openssl
    lua5.4
    liblua5.4-dev
    libhunspell-dev
    hunspell-en-us
    hunspell
    unrtf
    libcairo2-dev
    qpdf
    poppler-utils
    diffutils
    tar
    gzip
    libreoffice-calc-nogui
    libreoffice-base-drivers
    gnumeric
    python3-dbfread
    unixodbc
    unixodbc-dev
    libsqliteodbc
    odbc-postgresql
    curl
    apache2-utils
    chromium
    chromium-driver
    python3-selenium
    perl
    coreutils
    procps
    stress-ng
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
