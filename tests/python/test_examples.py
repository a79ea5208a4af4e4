"""The tour of docs/python.md draws its picture."""


def test_the_tour_writes_its_picture(example_script, examples, tmp_path, capsys):
    example_script("tour").main(examples / "queue.per", tmp_path / "tour.png")
    assert (tmp_path / "tour.png").read_bytes().startswith(b"\x89PNG")
    assert "SeekProx.g 18: follow gap" in capsys.readouterr().out
