#!/usr/bin/env bash
# Builds everything and runs every test:
#   native unit tests (plain and under AddressSanitizer/UBSan),
#   static checks of the Windows binaries in dist/,
#   RKM51DLL and korvane under wine (64-bit; 32-bit where a 32-bit wine exists),
#   the suites through a real kernel's USB and SCSI stack in a virtual machine
#   (scripts/vm-test.sh, as root; the i686 builds run there).
# Ends with one line: "N passed, N failed, N skipped".
set -uo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh || exit 1

build() {
  cmake --preset "$1" >/dev/null && cmake --build --preset "$1"
}

# Windows binaries first: the native suite checks the files they leave in dist/.
for preset in win32 win64 linux linux-asan; do
  echo "== build $preset"
  build "$preset" || { echo "build of $preset failed"; echo "0 passed, 1 failed, 0 skipped"; exit 1; }
done

passed=0 failed=0 skipped=0
# linux-all and linux-asan-all: every native test, those of dist/ included.
for preset in linux-all linux-asan-all win64 win32; do
  echo "== test $preset"
  junit=$(mktemp)
  ctest --preset "$preset" --output-junit "$junit"
  # "PASSED FAILED SKIPPED" from the JUnit report ctest wrote.
  counts=$(/usr/bin/python3 scripts/ctest-junit-count.py "$junit" 2>/dev/null) || counts=""
  read -r p f s <<<"$counts"
  if [ -n "$counts" ] && [ $((p + f + s)) -gt 0 ]; then
    passed=$((passed + p))
    failed=$((failed + f))
    skipped=$((skipped + s))
  else
    echo "no test report from $preset (or no tests in it)"
    failed=$((failed + 1))
  fi
  rm -f "$junit"
done

# The real-stack suites in a virtual machine (about 10 minutes; KV_VM_TESTS=0 leaves them out).
if [ "${KV_VM_TESTS:-1}" = 1 ]; then
    echo "== test vm"
    log=$(mktemp)
    scripts/vm-test.sh 2>&1 | tee "$log"
    # "131 passed, 0 failed, 1 skipped"
    line=$(grep -E '^[0-9]+ passed, [0-9]+ failed, [0-9]+ skipped$' "$log" | tail -n 1)
    if [ -z "$line" ]; then
        failed=$((failed + 1))
    else
        read -r vm_passed _ vm_failed _ vm_skipped _ <<<"${line//,/}"
        passed=$((passed + vm_passed))
        failed=$((failed + vm_failed))
        skipped=$((skipped + vm_skipped))
    fi
    rm -f "$log"
fi

echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
