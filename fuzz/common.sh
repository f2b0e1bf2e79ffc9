# Sourced by each fuzz/run-*-fuzz.sh with that script's arguments, [seconds] [build-dir]: where
# the sources and the corpora are, and the clang-14 build of one target with its replayer.
seconds=${1:-600}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${2:-$root/build/fuzz}
seeds=${CORVALE_CORPUS_DIR:-$root/tests/data/corpus}
formats=${CORVALE_FORMATS_DIR:-$root/tests/data/formats}

# build_target NAME: NAME_fuzz and NAME_replay, with the sanitizers the fuzz preset sets.
build_target() {
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
        -DCORVALE_BUILD_FUZZ=ON -DCORVALE_BUILD_TESTS=OFF -DCORVALE_BUILD_APP=OFF >/dev/null
    cmake --build "$build" --target "$1_fuzz" "$1_replay" -j "${JOBS:-2}"
}

export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
