"""Reading packages: the sample as tavpkg unpacks it, a package of several
disks given in every way (the first alone, all in any order, renamed beside
each other, as floppy images), and a file read at random offsets."""

import datetime
import io
import json
import os
import random
import shutil

import pytest
import tavrin

from conftest import floppy_image, sample_text, tavpkg


def test_the_sample_reads_as_tavpkg_unpacks_it(sample, tmp_path):
    tavpkg("extract", sample["disk1"], "-C", tmp_path)
    pkg = tavrin.Package(sample["disk1"])
    listed = json.loads(tavpkg("list", "--json", sample["disk1"]))["files"]
    assert [f.name for f in pkg.files] == [f["name"] for f in listed]
    for f in pkg.files:
        written = tmp_path / f.name
        assert f.size == written.stat().st_size
        assert f.modified == datetime.datetime.fromtimestamp(int(written.stat().st_mtime))
        assert pkg.read(f.name) == written.read_bytes()
        assert pkg.read(f.name.lower()) == pkg.read(f) == written.read_bytes()
    assert [f.index for f in pkg.files] == list(range(len(pkg.files)))
    assert all(o.state == "whole" and o.reason == "" for o in pkg.test())


def renamed_beside(spanning, place):
    os.makedirs(place)
    names = []
    for k, volume in enumerate(spanning.volumes):
        names.append(os.path.join(place, "vol%c.bin" % "qwertyuiop"[k]))
        shutil.copy(volume, names[-1])
    return names


def as_images(spanning, place):
    os.makedirs(place)
    return [floppy_image(os.path.join(place, "d%d.img" % (k + 1)), volume)
            for k, volume in enumerate(spanning.volumes)]


# How the volumes are given: the list, from the volumes as they were made.
GIVEN = {
    "the first alone, the others in the next disk folders": lambda s, p: [s.volumes[0]],
    "all, in reverse order": lambda s, p: list(reversed(s.volumes)),
    "all, shuffled": lambda s, p: random.Random(7).sample(s.volumes, len(s.volumes)),
    "the first alone, the others renamed beside it": lambda s, p: renamed_beside(s, p)[:1],
    "all renamed, the last first": lambda s, p: (lambda v: v[-1:] + v[:-1])(renamed_beside(s, p)),
    "floppy images, the first alone": lambda s, p: as_images(s, p)[:1],
    "floppy images, in reverse order": lambda s, p: list(reversed(as_images(s, p))),
    "a floppy image as IMAGE:NAME": lambda s, p: [as_images(s, p)[0] + ":DEMO.PKG"],
}


@pytest.mark.parametrize("given", GIVEN, ids=list(GIVEN))
def test_a_package_of_several_disks_is_read_however_its_volumes_are_given(
        spanning, tmp_path, given):
    pkg = tavrin.Package(GIVEN[given](spanning, str(tmp_path / "given")))
    assert [f.name for f in pkg.files] == list(spanning.contents)
    assert [(o.name, o.state) for o in pkg.test()] == [(n, "whole") for n in spanning.contents]
    for name, data in spanning.contents.items():
        assert pkg.read(name) == data


def test_a_file_reads_at_any_offset_as_the_original(spanning):
    pkg = tavrin.Package(spanning.volumes[0])
    rng = random.Random(11)
    for name in ("FIVE.TXT", "TWO.BIN"):
        original = spanning.contents[name]
        with pkg.open(name) as f:
            assert isinstance(f, io.RawIOBase) and f.seekable() and f.readable()
            for _ in range(40):
                offset = rng.randrange(len(original) + 100)
                count = rng.choice([1, 100, 4096, 20000, 70000])
                assert f.seek(offset) == offset
                assert f.read(count) == original[offset:offset + count], (name, offset, count)
                assert f.tell() == min(offset + count, max(offset, len(original)))
            assert f.seek(-10, io.SEEK_END) == len(original) - 10
            assert f.read() == original[-10:]
            assert f.read(5) == b""
            f.seek(3)
            f.seek(4, io.SEEK_CUR)
            buffer = bytearray(9)
            assert f.readinto(buffer) == 9 and bytes(buffer) == original[7:16]
        assert f.closed
        with pytest.raises(ValueError):
            f.read(1)
        buffered = io.BufferedReader(pkg.open(name), buffer_size=8192)
        buffered.seek(len(original) // 2)
        assert buffered.read(30000) == original[len(original) // 2:][:30000]
        with pkg.open(name) as f, pytest.raises(ValueError):
            f.seek(-1)


def test_a_read_in_the_middle_of_a_large_file_expands_only_the_chunks_it_needs(tmp_path):
    data = sample_text(4 << 20, 21)
    (tmp_path / "BIG.TXT").write_bytes(data)
    package = tmp_path / "BIG.PKG"
    tavpkg("create", package, tmp_path / "BIG.TXT")
    pkg = tavrin.Package(package)
    with pkg.open("BIG.TXT") as f:
        # The chunks hold 16384 bytes each: 256 of them.
        middle = len(data) // 2 + 1000
        f.seek(middle)
        assert f.read(4096) == data[middle:middle + 4096]
        assert f._reader.expansions == 1
        # Across a chunk's end: the two that hold it.
        f.seek(3 * 16384 - 100)
        assert f.read(200) == data[3 * 16384 - 100:3 * 16384 + 100]
        assert f._reader.expansions == 3
