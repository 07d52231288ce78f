#!/usr/bin/env bash
# Rewrites tests/reference/ from the trusted sound: a temporary worktree of main with the voice
# mends (tags voice-mends-14 and voice-mends-15, where they exist) and the reference tool
# (tag sameness-base) merged in, built in Release; its renders become the data the sameness
# tests compare the current code against. Usage: tools/write-references.sh [base revision]
set -euo pipefail
cd "$(dirname "$0")/.."
here=$(pwd)
base=${1:-main}
work=$(mktemp -d)
trap 'git worktree remove --force "$work/src" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

git worktree add --detach "$work/src" "$base" >/dev/null
for tag in voice-mends-14 voice-mends-15 sameness-base; do
    if git rev-parse -q --verify "refs/tags/$tag" >/dev/null; then
        echo "references: merging $tag"
        git -C "$work/src" -c user.name=references -c user.email=references@localhost \
            merge --no-edit -q "$tag"
    fi
done
echo "references: rendering from $(git -C "$work/src" rev-parse --short HEAD) ($base$(git tag --list 'voice-mends-*' | tr '\n' ' ' | sed 's/^/ + /'))"

# The fonts the build embeds come from npm; the worktree can borrow this checkout's.
mkdir -p "$work/src/resources/ui"
cp -r "$here/resources/ui/node_modules" "$work/src/resources/ui/" 2>/dev/null || true
cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANE_BUILD_TESTS=OFF \
    -DQUORVANE_BUILD_BENCH=OFF > /dev/null
cmake --build "$work/build" --parallel 5 --target quorvane_write_references > /dev/null
"$work/build/tools/quorvane_write_references" "$here/tests/reference"
