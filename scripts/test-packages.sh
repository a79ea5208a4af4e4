#!/usr/bin/env bash
# Builds the Debian packages from a built tree (default build/), checks them with lintian, installs
# them with apt as a user would, and tries what they installed from a folder outside the tree:
# both programs, a run of an installed example, and the module with Debian's python3. Packages
# that were not installed before are removed again at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

rm -rf "$build/packages"
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$PWD/$build"/packages/vandro_*.deb "$PWD/$build"/packages/python3-vandro_*.deb)
echo "== lintian ${debs[*]##*/} =="
lintian --fail-on error "${debs[@]}"
for page in vandro.1.gz vandro-sim.1.gz; do
  dpkg-deb --contents "${debs[0]}" | grep "usr/share/man/man1/$page" >/dev/null || {
    echo "test-packages.sh: the package vandro holds no man page $page (is help2man installed?)"
    exit 1
  }
done

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
# One install at a time: the tests of other work trees on this machine install theirs too.
exec 8>/tmp/vandro-package-test.lock
flock 8
installed_before=()
for package in vandro python3-vandro; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    installed_before+=("$package")
  fi
done
remove_ours() {
  local ours=()
  for package in vandro python3-vandro; do
    [[ " ${installed_before[*]} " == *" $package "* ]] || ours+=("$package")
  done
  [[ ${#ours[@]} -eq 0 ]] || "${sudo_cmd[@]}" dpkg --remove "${ours[@]}" >/dev/null
}
trap remove_ours EXIT
echo "== apt install of the packages =="
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --reinstall \
  -o DPkg::Lock::Timeout=600 "${debs[@]}" >/dev/null

outside=$(mktemp -d)
trap 'remove_ours; rm -rf "$outside"' EXIT
cd "$outside"
echo "== the installed programs and module, from $outside =="
/usr/bin/vandro-sim --version
QT_QPA_PLATFORM=offscreen /usr/bin/vandro --version 2>/dev/null
/usr/bin/vandro-sim run /usr/share/vandro/examples/queue.per --frames 300 --seed 1 --save queue.per
/usr/bin/python3 -c "import vandro; print(vandro.__file__, vandro.load('queue.per'))"
