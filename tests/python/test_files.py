"""Parameter files, scene JSON and pickles: what comes in and goes out, and the errors."""

import copy
import pickle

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


@pytest.mark.parametrize("make, error, reason", [
    (missing_file, FileNotFoundError, "no such file"),
    (a_folder, OSError, "cannot be read"),
    (short_file, ValueError, "not a parameter file (100 bytes, need 40960)"),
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


def test_json_builds_the_scene_it_describes():
    scene = vandro.from_json('{"persons": [{"index": 4, "Activity": 1, "InitX": 12.5}]}')
    assert scene.used_count == 1
    assert scene.persons["InitX"][4] == 12.5
    assert (np.delete(scene.persons["Activity"], 4) == -1).all()


def test_pickles_and_copies_are_the_same_scene_and_independent(examples):
    scene = vandro.load(examples / "obstacles.per")
    scene.run(40, seed=5)  # working values and positions of a running scene
    scene.persons["Reserved"][3] = 0xBEEF
    scene.persons["InitX"][9:10].view(np.uint32)[0] = 0x7FA00001  # a signalling NaN
    pickles = [pickle.loads(pickle.dumps(scene, protocol))
               for protocol in range(pickle.HIGHEST_PROTOCOL + 1)]
    for other in pickles + [scene.copy(), copy.copy(scene), copy.deepcopy(scene)]:
        assert other.persons.tobytes() == scene.persons.tobytes()
        assert other.used_count == scene.used_count
        other.persons["InitX"] = 0
        assert scene.persons["InitX"][0] != 0


def test_an_empty_scene_has_every_record_unused_and_zero():
    scene = vandro.Scene()
    assert scene.used_count == 0
    assert (scene.persons["Activity"] == -1).all()
    assert not np.delete(scene.persons.view(np.uint8).reshape(256, 160), [136, 137], 1).any()
