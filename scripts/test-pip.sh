#!/usr/bin/env bash
# Installs the Python module as pip install . does it, into a fresh venv that sees Debian's
# packages (NumPy among them), and runs the Python examples of the install from a folder outside
# the tree. The module is built in build-pip/, which later runs reuse.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
outside=$(mktemp -d)
trap 'rm -rf "$outside"' EXIT

echo "== pip install . into a venv in $outside =="
/usr/bin/python3 -m venv --system-site-packages "$outside/venv"
"$outside/venv/bin/pip" install -q --no-cache-dir --no-build-isolation "$top"
"$outside/venv/bin/pip" show vandro | sed -n 1,2p

cd "$outside"
share=$outside/venv/share/vandro
# The module makes the example scenes for the wheel as vandro-sim build makes them for the tree.
if [[ -f "$top/build/share/vandro/examples/queue.per" ]]; then
  cmp "$share/examples/queue.per" "$top/build/share/vandro/examples/queue.per"
fi
"$outside/venv/bin/python" "$share/python-examples/tour.py" "$share/examples/queue.per" tour.png
"$outside/venv/bin/python" "$share/python-examples/sweep.py" "$share/examples/queue.per"
