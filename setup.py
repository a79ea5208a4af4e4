"""Builds the Python module vandro with the project's CMake, for `pip install .` and `pip wheel .`.

CMake builds the module alone (VANDRO_PYTHON_ONLY: the model, the parameter file, the scene
JSON, the measures and the trajectory files, and the view that draws its pictures with Qt's Gui
library) in build-pip/cmake, or in the CMake build folder VANDRO_CMAKE_BUILD_DIR names;
setuptools only carries what it built into the wheel: the module, its stub beside it and as
vandro-stubs, the example scenes in share/vandro/examples and the Python examples in
share/vandro/python-examples. CMAKE_BUILD_PARALLEL_LEVEL sets how many compile jobs run.
"""

import os
import pathlib
import re
import shutil
import subprocess
import sys
import sysconfig

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

TOP = pathlib.Path(__file__).resolve().parent
WORK = "build-pip"  # setuptools' and CMake's work, relative to the top as setuptools wants it
EXAMPLE_SCENES = ["crossing.per", "obstacles.per", "queue.per", "crowd-crossing.vsc", "plaza.vsc"]
PYTHON_EXAMPLES = ["python/examples/sweep.py", "python/examples/tour.py"]


def project_version():
    """The version the top CMakeLists.txt gives the project, the one version of Vandro."""
    text = (TOP / "CMakeLists.txt").read_text()
    return re.search(r"project\(Vandro VERSION ([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    """Builds the module with CMake and puts it, its stub and the example scenes in place."""

    def build_extension(self, ext):
        cmake_build = pathlib.Path(os.environ.get("VANDRO_CMAKE_BUILD_DIR", TOP / WORK / "cmake"))
        # Configured at every build, not only the first: the interpreter named in the cache may
        # be a venv's that is gone since, and the build must take the one running now.
        fresh = not (cmake_build / "CMakeCache.txt").exists()
        generator = ["-G", "Ninja"] if fresh and shutil.which("ninja") else []
        self.spawn(["cmake", "-S", str(TOP), "-B", str(cmake_build), *generator,
                    "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DVANDRO_PYTHON_ONLY=ON",
                    f"-DPython3_EXECUTABLE={sys.executable}"])
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
        self.spawn(["cmake", "--build", str(cmake_build), "--target", "vandro_python",
                    "--parallel", jobs])

        name = "vandro" + sysconfig.get_config_var("EXT_SUFFIX")
        built = cmake_build / "python" / name
        if not built.exists():
            sys.exit(f"{cmake_build} holds no {name}: it was configured for another Python")
        module = pathlib.Path(self.get_ext_fullpath(ext.name))
        (module.parent / "vandro-stubs").mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, module)
        shutil.copyfile(TOP / "python" / "vandro.pyi", module.parent / "vandro.pyi")
        shutil.copyfile(TOP / "python" / "vandro.pyi", module.parent / "vandro-stubs" / "__init__.pyi")
        self.build_example_scenes(module.parent)

    @staticmethod
    def build_example_scenes(module_folder):
        """The example scenes' JSON made into parameter files and binary scene files by the
        module just built, as vandro-sim makes them."""
        (TOP / WORK / "examples").mkdir(parents=True, exist_ok=True)
        make = "import sys, vandro; vandro.from_json(open(sys.argv[1]).read()).save(sys.argv[2])"
        environment = {**os.environ, "PYTHONPATH": str(module_folder)}
        for scene in EXAMPLE_SCENES:
            source = TOP / "examples" / (pathlib.Path(scene).stem + ".json")
            subprocess.run([sys.executable, "-c", make, str(source),
                            str(TOP / WORK / "examples" / scene)],
                           env=environment, check=True)


setup(
    version=project_version(),
    packages=[],
    py_modules=[],
    ext_modules=[Extension("vandro", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    data_files=[
        ("share/vandro/examples", [f"{WORK}/examples/{scene}" for scene in EXAMPLE_SCENES]),
        ("share/vandro/python-examples", PYTHON_EXAMPLES),
    ],
    options={"build": {"build_base": f"{WORK}/setuptools"},
             "egg_info": {"egg_base": WORK}},
    zip_safe=False,
)
