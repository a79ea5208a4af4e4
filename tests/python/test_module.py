"""The module as a whole: what its import says when it cannot work."""

import subprocess
import sys


def test_an_import_without_numpy_says_so_naming_the_interpreter():
    hide_numpy = "import sys; sys.modules['numpy'] = None; import vandro"
    done = subprocess.run([sys.executable, "-c", hide_numpy], capture_output=True, text=True)
    assert done.returncode == 1
    last = done.stderr.splitlines()[-1]
    assert last.startswith("ImportError: vandro needs NumPy: import of numpy halted")
    assert f" in {sys.executable} (Python " in last
    assert "direct cause" not in done.stderr  # the one error, not a chain
