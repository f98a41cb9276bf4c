#!/usr/bin/env bash
# One entry point for a fresh Debian machine: installs the Debian packages that are missing,
# builds, then plays the game or runs every test.
#   ./velk.sh play [game flags]   build (release) and start the game
#   ./velk.sh test                build (debug, AddressSanitizer + UBSan) and run every test
#   ./velk.sh art                 redraw every picture and the contact sheet (Pillow, NumPy)
#   ./velk.sh audio               regenerate the sounds and music loops (resources/sound, music)
set -euo pipefail
# Builds happen in the project folder; the game itself starts where the command was typed, so
# that the paths given to `play` (--screenshot, --input-script, --data-dir) mean what they say.
caller_dir="$PWD"
cd "$(dirname "$0")"
project_dir="$PWD"

PACKAGES=(
    cmake ninja-build g++ pkg-config git python3
    nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
    libcurl4-openssl-dev libssl-dev libcpp-httplib-dev
    libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
    xvfb xauth fonts-dejavu-core fonts-noto-core fonts-noto-cjk
)

install_missing() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# VELK_JOBS caps the parallelism when several builds share one machine.
jobs="${VELK_JOBS:-$(nproc 2>/dev/null || echo 4)}"
# A compiler cache, when the machine has one, shares objects between checkouts and rebuilds.
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$PWD")}"
    # Debug builds hash the build folder unless told not to; the objects do not depend on it.
    export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
fi
cmd="${1:-}"
[ $# -gt 0 ] && shift
case "$cmd" in
    play)
        install_missing
        cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DVELK_BUILD_TESTS=OFF -DVELK_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
        cmake --build build/release -j "$jobs"
        cd "$caller_dir"
        exec "$project_dir/build/release/velk" "$@"
        ;;
    test)
        install_missing
        werror=OFF
        [ -n "${CI:-}" ] && werror=ON
        cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
            -DVELK_SANITIZE=ON -DVELK_WERROR="$werror" "${launcher[@]}" >/dev/null
        cmake --build build/test -j "$jobs"
        # Window tests need a display server; give them a virtual one when there is none.
        runner=()
        if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
            runner=(xvfb-run -a -s "-screen 0 1280x1024x24")
        fi
        "${runner[@]}" ctest --test-dir build/test --output-on-failure -j "$jobs" --timeout 600
        ;;
    art)
        # Only the picture generator needs these; the build and the tests do not.
        PACKAGES=(python3 python3-pil python3-numpy)
        install_missing
        exec /usr/bin/python3 tools/gen-art/make_art.py "$@"
        ;;
    audio)
        # The audio generator's tools are needed only here, not for building or testing.
        PACKAGES=(python3 python3-numpy vorbis-tools)
        install_missing
        exec /usr/bin/python3 tools/gen-audio/make_audio.py "$@"
        ;;
    *)
        echo "usage: ./velk.sh play [game flags] | ./velk.sh test | ./velk.sh art | ./velk.sh audio" >&2
        exit 2
        ;;
esac
