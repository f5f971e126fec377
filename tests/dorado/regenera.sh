#!/usr/bin/env bash
# Makes the golden set in tests/dorado/fixtures/ again: checks out the
# release COMMIT (default e5c84bf) in a git worktree, builds its libraries
# natively and for 32-bit Windows, builds escribe_dorado.cpp against each
# build, runs it natively and under wine, checks that both runs wrote the
# same bytes and copies them into fixtures/.  The worktree is removed at
# the end unless it was given (then it is reused, and left).
#   tests/dorado/regenera.sh [COMMIT [WORKTREE]]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
commit=${1:-e5c84bf}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [[ $# -ge 2 ]]; then
  rel=$2
  [[ -d $rel ]] || git -C "$root" worktree add --detach "$rel" "$commit"
  quitar=false
else
  rel=$scratch/release
  git -C "$root" worktree add --detach "$rel" "$commit"
  quitar=true
fi
[[ $(git -C "$rel" rev-parse HEAD) == $(git -C "$root" rev-parse "$commit^{commit}") ]]

opts=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUNDRA_TESTS=OFF -DZUNDRA_EXAMPLES=OFF)
cmake -S "$rel" -B "$rel/build/native" "${opts[@]}" >/dev/null
cmake --build "$rel/build/native" -j8
cmake -S "$rel" -B "$rel/build/mingw" "${opts[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$rel/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$rel/build/mingw" -j8

src=$root/tests/dorado/escribe_dorado.cpp
flags=(-std=c++20 -O1 -Wall -Wextra -Wpedantic -Werror -I"$rel/siblings" -I"$root/tests/support")
mkdir -p "$scratch/native" "$scratch/wine"
g++ "${flags[@]}" "$src" -o "$scratch/escribe_dorado" -L"$rel/build/native/bin" \
  -Wl,-rpath,"$rel/build/native/bin" -lfundix -lquibio -lquibstr -lqbassert -lpthread
lib=$rel/build/mingw/lib
i686-w64-mingw32-g++-posix "${flags[@]}" "$src" -o "$scratch/escribe_dorado.exe" \
  -static -static-libgcc -static-libstdc++ "$lib/libfundix.dll.a" "$lib/libquibio.dll.a" \
  "$lib/libquibstr.dll.a" "$lib/libqbassert.dll.a" -lws2_32
cp "$rel"/build/mingw/bin/*.dll "$scratch/"

(cd "$scratch/native" && ../escribe_dorado)
(cd "$scratch/wine" && "$root/scripts/wine-run.sh" ../escribe_dorado.exe)
diff -r "$scratch/native" "$scratch/wine"
mkdir -p "$root/tests/dorado/fixtures"
cp "$scratch"/native/* "$root/tests/dorado/fixtures/"
if $quitar; then git -C "$root" worktree remove --force "$rel"; fi
echo "golden set of $commit: both targets wrote the same bytes; fixtures/ updated"
