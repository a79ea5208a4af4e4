"""Parameter files, scene JSON and pickles: what comes in and goes out, and the errors."""

import copy
import json
import os
import pickle
import subprocess

import numpy as np
import pytest

import vandro


def missing_file(folder):
    return folder / "missing.per"


def a_folder(folder):
    return folder


def short_file(folder):
    (folder / "short.per").write_bytes(b"x" * 100)
    return folder / "short.per"


def bad_json(folder):
    (folder / "bad.json").write_text('{"persons": [{"index": 3, "InitX": true}]}')
    return folder / "bad.json"


def cut_binary(folder):
    vandro.Scene(3).save(folder / "whole.vsc")
    (folder / "cut.vsc").write_bytes((folder / "whole.vsc").read_bytes()[:-1])
    return folder / "cut.vsc"


@pytest.mark.parametrize("make, error, reason", [
    (missing_file, FileNotFoundError, "no such file"),
    (a_folder, OSError, "cannot be read"),
    (short_file, ValueError, "not a parameter file (100 bytes, need 40960)"),
    (lambda folder: folder / "missing.vsc", FileNotFoundError, "no such file"),
    (bad_json, ValueError, "persons[0].InitX: expected a number"),
    (cut_binary, ValueError,
     "header: it gives the file's size as 544 bytes, but the file holds 543 (cut short)"),
])
def test_a_failed_load_raises_naming_the_file_and_the_reason(tmp_path, make, error, reason):
    path = make(tmp_path)
    with pytest.raises(error) as raised:
        vandro.load(path)
    assert str(raised.value) == f"{path}: {reason}"


def test_a_save_that_cannot_create_the_file_raises_naming_it(tmp_path):
    target = tmp_path / "no-such-folder" / "scene.per"
    with pytest.raises(OSError, match="no-such-folder/scene.per: cannot create the file"):
        vandro.default_scene().save(target)
    assert not target.exists()


def test_a_saved_scene_loads_byte_for_byte_working_values_included(examples, tmp_path):
    scene = vandro.load(examples / "queue.per")
    scene.run(25, seed=3)  # working values and positions of a running scene
    scene.save(str(tmp_path / "mid-run.per"))  # a str works as well as a path
    again = vandro.load(tmp_path / "mid-run.per")
    assert again.persons.tobytes() == scene.persons.tobytes()
    assert again.used_count == 16


@pytest.mark.parametrize("name", ["scene.vsc", "scene.json", "SCENE.VSC"])
def test_every_form_saves_and_loads_the_whole_scene(examples, tmp_path, name):
    scene = large_scene_with_options(examples)
    scene.persons["InitX"] = np.arange(40000, dtype=np.float32)
    scene.save(tmp_path / name)
    again = vandro.load(tmp_path / name)
    assert again.persons.tobytes() == scene.persons.tobytes()
    assert again.to_json() == scene.to_json()  # the options and the persons sought
    assert again.used_count == scene.used_count


def test_a_scene_a_parameter_file_cannot_hold_is_refused_before_anything_is_written(
        examples, tmp_path):
    for scene, reason in [(vandro.Scene(300), "a parameter file holds 256 persons; this scene "
                           "has 300"),
                          (vandro.from_json('{"options": {"update": "simultaneous"}, '
                                            '"persons": []}'),
                           "a parameter file cannot hold the scene's options")]:
        with pytest.raises(ValueError) as raised:
            scene.save(tmp_path / "scene.per")
        assert str(raised.value) == f"{tmp_path / 'scene.per'}: {reason}"
        assert not (tmp_path / "scene.per").exists()


def test_a_binary_scene_runs_as_the_runner_runs_it(examples, tmp_path, sim, read_trajectory):
    sim("convert", examples / "crossing.per", tmp_path / "crossing.vsc")
    sim("run", tmp_path / "crossing.vsc", "--frames", 50, "--seed", 4,
        "--trajectory", tmp_path / "t.csv")
    expected, persons = read_trajectory(tmp_path / "t.csv")
    trajectory = vandro.load(tmp_path / "crossing.vsc").run(50, seed=4)
    assert trajectory.tobytes() == expected.tobytes()
    assert (trajectory.persons == persons).all()


def test_the_json_is_the_runners_and_reads_back(examples, sim):
    scene = vandro.load(examples / "crossing.per")
    assert scene.to_json() == sim("dump", examples / "crossing.per")
    assert vandro.from_json(scene.to_json()).persons.tobytes() == scene.persons.tobytes()


@pytest.mark.parametrize("text, message", [
    ('{"persons": [{"index": 3, "InitX": true}]}', "persons[0].InitX: expected a number"),
    ('{"persons": [{"index": 0, "Speed": 1}]}', "persons[0].Speed: unknown field"),
    ("[1, 2", "not valid JSON: "),
])
def test_bad_json_raises_naming_the_place(text, message):
    with pytest.raises(ValueError) as raised:
        vandro.from_json(text)
    assert str(raised.value).startswith(message)


def test_check_lists_the_doubtful_values_as_the_runner_does(tmp_path):
    text = ('{"persons": [{"index": 0, "Activity": 1, "SeekMode": 1}, {"index": 3, "SeekMode": 5},'
            ' {"index": 5, "Activity": 7}]}')
    (tmp_path / "doubt.json").write_text(text)
    scene = vandro.from_json(text)
    problems = scene.check()
    assert [(p.person, p.field) for p in problems] == [(3, "SeekMode"), (3, "Activity"),
                                                       (5, "Activity")]
    checked = subprocess.run([os.environ["VANDRO_SIM"], "check", "doubt.json"], cwd=tmp_path,
                             capture_output=True, text=True)
    assert checked.returncode == 1
    assert checked.stdout.splitlines()[:-1] == [f"doubt.json: person {p.person}: {p.field}: "
                                                f"{p.reason}" for p in problems]
    # An Activity set since is the user's: the record is no longer told as given without one.
    scene.persons["Activity"][[3, 5]] = [vandro.Activity.ACTIVE, vandro.Activity.INACTIVE]
    assert [(p.person, p.field) for p in scene.check()] == [(3, "SeekMode")]


def test_json_builds_the_scene_it_describes():
    scene = vandro.from_json('{"persons": [{"index": 4, "Activity": 1, "InitX": 12.5}]}')
    assert scene.used_count == 1
    assert scene.persons["InitX"][4] == 12.5
    assert (np.delete(scene.persons["Activity"], 4) == -1).all()


def scene_mid_run(examples):
    """A parameter file's scene mid-run, with reserved bytes and a signalling NaN in its table."""
    scene = vandro.load(examples / "obstacles.per")
    scene.run(40, seed=5)
    scene.persons["Reserved"][3] = 0xBEEF
    scene.persons["InitX"][9:10].view(np.uint32)[0] = 0x7FA00001
    return scene


def large_scene_with_options(examples):
    """A scene too large for SeekPerNum to name whom its last person follows, with options."""
    return vandro.from_json(json.dumps({
        "count": 40000,
        "options": {"avoid_range": 30.5, "avoid_norm": 12, "update": "simultaneous"},
        "persons": [{"index": 0, "Activity": 1}, {"index": 7},  # 7 has no Activity
                    {"index": 39999, "Activity": 1, "SeekMode": 2, "SeekPerNum": 39000}],
    }))


@pytest.mark.parametrize("make", [scene_mid_run, large_scene_with_options])
def test_pickles_and_copies_are_the_same_scene_and_independent(examples, make):
    scene = make(examples)
    pickles = [pickle.loads(pickle.dumps(scene, protocol))
               for protocol in range(pickle.HIGHEST_PROTOCOL + 1)]
    for other in pickles + [scene.copy(), copy.copy(scene), copy.deepcopy(scene)]:
        assert other.persons.tobytes() == scene.persons.tobytes()
        assert other.to_json() == scene.to_json()  # the options and the persons sought
        assert other.used_count == scene.used_count
        assert other.check() == scene.check()
        other.persons["InitX"] = 1
        assert scene.persons["InitX"][0] != 1


@pytest.mark.parametrize("count", [256, 0, 1, 40000])
def test_an_empty_scene_has_every_record_unused_and_zero(count):
    scene = vandro.Scene() if count == 256 else vandro.Scene(count)
    assert scene.used_count == 0 and len(scene.persons) == count
    assert (scene.persons["Activity"] == -1).all()
    assert not np.delete(scene.persons.view(np.uint8).reshape(count, 160), [136, 137], 1).any()
    assert (scene.targets is None) == (count <= 32768)


def test_a_large_scenes_targets_are_whom_its_persons_follow(examples):
    scene = large_scene_with_options(examples)
    assert scene.targets[39999] == 39000
    scene.targets[39999] = 33000  # a write through the array changes the scene
    last = json.loads(scene.to_json())["persons"][-1]
    assert (last["index"], last["SeekPerNum"]) == (39999, 33000)


@pytest.mark.parametrize("count", [-1, 2**24 + 1])
def test_a_scene_outside_the_counts_is_refused(count):
    with pytest.raises(ValueError, match=f"a scene holds 0 to 16777216 persons, not {count}"):
        vandro.Scene(count)
