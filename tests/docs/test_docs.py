"""Docs that run as written: every fenced `sh` and `python` block of README.md and docs/*.md,
in order, in a temporary folder that holds the source tree's files and sees the build as
build/ (CTest sets VANDRO_BUILD). The python blocks of a file share one namespace, as in one
session; the sh blocks run in bash with -e and -o pipefail, with build/bin first on PATH and
the interpreter the module is built for as python3. A block with the line <!-- not run -->
directly above its fence is left out; a `text` block right after a block that runs (blank lines
between at most) is what that block prints."""

import contextlib
import io
import os
import pathlib
import re
import subprocess
import sys
import traceback

import pytest

TOP = pathlib.Path(__file__).resolve().parents[2]
DOCS = [TOP / "README.md", *sorted((TOP / "docs").glob("*.md"))]
NOT_RUN = "<!-- not run -->"
RUNNABLE = {"sh", "python"}


def fenced_blocks(text):
    """The fenced blocks of Markdown text: (line of the opening fence, language, code, marked not
    to run, the block before it ended just above it apart from blank lines)."""
    lines = text.splitlines()
    blocks = []
    k = 0
    last_end = None
    while k < len(lines):
        opening = re.match(r"^(\s*)```(\S*)\s*$", lines[k])
        if not opening:
            k += 1
            continue
        indent, language = opening.groups()
        end = next(j for j in range(k + 1, len(lines)) if lines[j].strip() == "```")
        code = "\n".join(line[len(indent):] for line in lines[k + 1:end]) + "\n"
        marked = k > 0 and lines[k - 1].strip() == NOT_RUN
        adjacent = last_end is not None and all(not line.strip() for line in lines[last_end + 1:k])
        blocks.append((k + 1, language, code, marked, adjacent))
        last_end = end
        k = end + 1
    return blocks


@pytest.fixture
def folder(tmp_path):
    """The temporary folder the blocks run in: the tree's files as links, the build as build/."""
    for entry in TOP.iterdir():
        if not entry.name.startswith(".") and not entry.name.startswith("build"):
            (tmp_path / entry.name).symlink_to(entry)
    (tmp_path / "build").symlink_to(os.environ["VANDRO_BUILD"])
    tools = tmp_path / ".bin"
    tools.mkdir()
    (tools / "python3").symlink_to(sys.executable)
    return tmp_path


def run_sh(code, folder):
    path = f"{folder / '.bin'}:{folder / 'build' / 'bin'}:{os.environ['PATH']}"
    done = subprocess.run(["bash", "-euo", "pipefail", "-c", code], cwd=folder,
                          env={**os.environ, "PATH": path, "MPLBACKEND": "Agg"},
                          capture_output=True, text=True)
    return done.returncode == 0, done.stdout, done.stderr


def run_python(code, name, namespace):
    output = io.StringIO()
    try:
        with contextlib.redirect_stdout(output):
            exec(compile(code, name, "exec"), namespace)
    except Exception:  # the block's own failure, whatever it is, is the test's
        return False, output.getvalue(), traceback.format_exc()
    return True, output.getvalue(), ""


@pytest.mark.parametrize("doc", DOCS, ids=[str(d.relative_to(TOP)) for d in DOCS])
def test_every_block_runs_as_written(doc, folder, monkeypatch):
    monkeypatch.chdir(folder)
    monkeypatch.setenv("MPLBACKEND", "Agg")
    namespace = {"__name__": "__main__"}
    printed = None  # what the last block that ran printed
    for line, language, code, marked, adjacent in fenced_blocks(doc.read_text()):
        place = f"{doc.relative_to(TOP)}:{line}"
        if language == "text" and adjacent and printed is not None:
            assert printed == code, f"{place}: the block above prints\n{printed}"
        printed = None
        if language not in RUNNABLE or marked:
            continue
        if language == "sh":
            ran, printed, errors = run_sh(code, folder)
        else:
            ran, printed, errors = run_python(code, place, namespace)
        assert ran, f"{place}: the {language} block failed:\n{code}\n{errors}"
    # Figures a tour drew stay with its file.
    if "matplotlib.pyplot" in sys.modules:
        sys.modules["matplotlib.pyplot"].close("all")


def test_a_block_marked_not_to_run_is_left_out_and_output_follows_its_block():
    text = "\n".join([
        "<!-- not run -->", "```sh", "./scripts/run.sh", "```", "",
        "```python", "print(1)", "```", "", "```text", "1", "```",
        "prose", "```text", "2", "```",
    ])
    assert [(marked, adjacent) for _, _, _, marked, adjacent in fenced_blocks(text)] \
        == [(True, False), (False, True), (False, True), (False, False)]
