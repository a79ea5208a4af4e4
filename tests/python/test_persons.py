"""The table as a NumPy array: the record's layout, and writes that reach the scene and its file."""

import gc

import numpy as np

import vandro

LOOPS = ["AvoidProx", "AvoidDir", "DestProx", "DestDir", "SeekProx", "SeekDir"]
LOOP_PARTS = ["In", "R", "Err", "G", "Out"]

# The 160-byte person record as the parameter file lays it out, written down apart from the
# module: (name, offset, format).
RECORD = (
    [("InitX", 0, "<f4"), ("InitY", 4, "<f4"), ("InitDir", 8, "<f4")]
    + [(loop + part, 12 + 20 * k + 4 * j, "<f4")
       for k, loop in enumerate(LOOPS) for j, part in enumerate(LOOP_PARTS)]
    + [("SeekMode", 132, "<i2"), ("SeekPerNum", 134, "<i2"), ("Activity", 136, "<i2"),
       ("Reserved", 138, "<u2"), ("DestX", 140, "<f4"), ("DestY", 144, "<f4"),
       ("PosX", 148, "<f4"), ("PosY", 152, "<f4"), ("Heading", 156, "<f4")]
)


def test_the_dtype_is_the_record_field_by_field():
    dtype = vandro.person_dtype
    assert dtype.itemsize == 160
    assert [(name, dtype.fields[name][1], dtype.fields[name][0].str) for name in dtype.names] \
        == RECORD
    # Every byte belongs to exactly one field, the reserved ones included.
    covered = np.zeros(160, dtype=int)
    for name, offset, _ in RECORD:
        covered[offset:offset + dtype.fields[name][0].itemsize] += 1
    assert (covered == 1).all()


def test_fields_describe_the_dtype_each_with_a_unit_and_a_meaning():
    dtype = vandro.person_dtype
    assert [(f.name, f.offset, f.type) for f in vandro.FIELDS] \
        == [(name, dtype.fields[name][1], dtype.fields[name][0].name) for name in dtype.names]
    assert all(f.meaning for f in vandro.FIELDS)
    assert [f.name for f in vandro.FIELDS if not f.unit] == ["Reserved"]


def test_the_codes_are_the_records():
    p = vandro.default_scene().persons
    assert (p["Activity"][0], p["SeekMode"][0]) == (vandro.Activity.ACTIVE,
                                                    vandro.SeekMode.DESTINATION)
    assert (p["Activity"][1:] == vandro.Activity.UNUSED).all()
    assert [int(code) for code in vandro.Activity] == [-1, 0, 1]
    assert [int(code) for code in vandro.SeekMode] == [0, 1, 2]


def test_the_array_views_the_scene_and_its_bytes_are_the_files(sim, tmp_path):
    sim("new", tmp_path / "default.per")
    scene = vandro.default_scene()
    persons = scene.persons
    assert persons.shape == (256,) and persons.dtype == vandro.person_dtype
    assert persons.tobytes() == (tmp_path / "default.per").read_bytes()
    # Every view is of the scene's one table, not a copy.
    persons["DestX"][0] = -450.0
    assert scene.persons["DestX"][0] == -450.0
    assert np.shares_memory(persons, scene.persons)


def test_a_write_through_the_array_shows_in_the_saved_files_bytes(tmp_path):
    scene = vandro.default_scene()
    before = bytearray(scene.persons.tobytes())
    scene.persons["DestX"][1:21] = 300
    scene.persons["Reserved"][5] = 0x0201
    scene.persons["SeekPerNum"][7] = -1
    scene.save(tmp_path / "edited.per")

    expected = before
    for i in range(1, 21):
        expected[160 * i + 140:160 * i + 144] = np.float32(300).tobytes()
    expected[160 * 5 + 138:160 * 5 + 140] = b"\x01\x02"
    expected[160 * 7 + 134:160 * 7 + 136] = b"\xff\xff"
    assert (tmp_path / "edited.per").read_bytes() == bytes(expected)


def test_the_array_keeps_its_scene_alive():
    persons = vandro.default_scene().persons
    gc.collect()
    assert persons["InitX"][0] == -450.0
    persons["InitX"][0] = 1.0
