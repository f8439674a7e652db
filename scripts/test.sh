#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Kadrix and runs every test twice: a normal build, then a build under
# AddressSanitizer and UndefinedBehaviorSanitizer. The normal build is also
# packed as a Debian package and checked by lintian. A third build, under
# ThreadSanitizer, runs the tests that use threads (label "threads"); any
# report fails them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
# A compiler cache, where the machine has one, makes the second run cheap.
cache=()
if command -v ccache >/dev/null; then
  cache=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# Every source file is in the style of .clang-format.
find app bench container display fuzz packaging platform store tests tools \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run -Werror

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${cache[@]}" >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")

# The Debian package as a packager checks it: no error and no warning from
# lintian, by default or with its pedantic checks.
(cd build && rm -f ./*.deb && cpack -G DEB >/dev/null)
for pedantic in "" --pedantic; do
  lintian $pedantic --fail-on error,warning build/kadrix_*.deb
done

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKADRIX_SANITIZE=ON "${cache[@]}" >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j"$jobs")

cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKADRIX_SANITIZE_THREAD=ON "${cache[@]}" >/dev/null
cmake --build build-tsan -j"$jobs" --target threaded_tests
# Qt is not built with ThreadSanitizer, so its own synchronisation (futexes,
# inline atomics) is invisible to it, while the memcpy calls Qt makes on its
# image threads are intercepted: ignore_noninstrumented_modules drops those
# intercepted calls from uninstrumented libraries, so Qt is treated as
# uninstrumented throughout. Every access of the project's own code is checked.
(cd build-tsan &&
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1" \
    ctest --output-on-failure -j"$jobs" -L threads)
