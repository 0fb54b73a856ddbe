#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
# Usage: scripts/install-deps.sh [core|mingw|windows|fuzz|bench|valgrind|wasm|browser]...   (default: core)
#   mingw    the MinGW-w64 cross compiler (enough to build Corvantide.asi and its package)
#   windows  mingw plus Wine, to run the Windows tests, and the locales those tests start Wine in
#            (Russian, Japanese and English, UTF-8: Wine takes its ANSI code page from the locale)
#   wasm     clang 14's WebAssembly target: the WASI C library, libc++ for wasm32 and the linker
#   browser  headless Chromium, its WebDriver and Selenium, to drive the page in a real browser
set -euo pipefail

want=(cmake ninja-build g++ clang libgtest-dev libgmock-dev libfast-float-dev)
for group in "${@:-core}"; do
  case "$group" in
    core) ;;
    mingw) want+=(g++-mingw-w64-x86-64-posix) ;;
    windows) want+=(g++-mingw-w64-x86-64-posix wine64 locales) ;;
    fuzz) want+=(clang libclang-rt-14-dev) ;;
    bench) want+=(libbenchmark-dev libinih-dev) ;;
    valgrind) want+=(valgrind) ;;
    wasm) want+=(clang lld-14 wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 libclang-rt-14-dev-wasm32) ;;
    browser) want+=(chromium chromium-driver python3-selenium) ;;
    *) echo "install-deps: unknown group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for package in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The locales of the Windows tests, compiled when the system lacks them.
if [[ " ${want[*]} " == *" locales "* ]]; then
  for locale in en_US ru_RU ja_JP; do
    locale -a 2>/dev/null | grep -qx "$locale.utf8" && continue
    echo "install-deps: making the locale $locale.UTF-8"
    $sudo localedef -i "$locale" -f UTF-8 "$locale.UTF-8"
  done
fi
