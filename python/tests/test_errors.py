"""Every failure is an exception in the system's words, nothing is asked,
and nothing that stood is lost; a damaged package read with salvage=True
gives what it still holds."""

import os
import shutil

import pytest
import tavrin

from conftest import Spanning, binary_bytes, sample_text, tavpkg


def copy_volumes(spanning, place):
    shutil.copytree(os.path.join(spanning.root, "pkg"), place)
    return os.path.join(place, "disk%d", "DEMO.PKG")


def missing_disk(spanning, tmp_path):
    volume = copy_volumes(spanning, str(tmp_path / "pkg"))
    os.rename(os.path.dirname(volume % 3), str(tmp_path / "elsewhere"))
    return tavrin.Package(volume % 1)


def not_a_package(spanning, tmp_path):
    (tmp_path / "notes.pkg").write_bytes(b"no package at all" * 10)
    return tavrin.Package(str(tmp_path / "notes.pkg"))


def one_disk_twice(spanning, tmp_path):
    shutil.copy(spanning.volumes[1], str(tmp_path / "again.pkg"))
    return tavrin.Package([spanning.volumes[0], spanning.volumes[1], str(tmp_path / "again.pkg")])


def another_packages_disk(spanning, tmp_path):
    other = Spanning(str(tmp_path / "other"), {"X.BIN": binary_bytes(70000, 9)}, "30K")
    # Made in the same second, the two would have one time stamp.
    with open(other.volumes[1], "r+b") as f:
        f.seek(14)
        f.write(b"\x01\x02\x03\x04")
    return tavrin.Package([spanning.volumes[0], other.volumes[1]])


def chunk_overwritten(spanning, tmp_path):
    volume = copy_volumes(spanning, str(tmp_path / "pkg")) % 1
    with open(volume, "r+b") as f:
        # Inside ONE.TXT's imploded data.
        f.seek(os.path.getsize(volume) // 10)
        f.write(b"\x55" * 64)
    return tavrin.Package(volume)


def whole_read(pkg, name):
    return pkg.read(name)


def read_by_file_object(pkg, name):
    with pkg.open(name) as f:
        return f.read()


def read_every_file(pkg, read):
    for f in pkg.files:
        read(pkg, f.name)


def long_name(spanning, tmp_path):
    (tmp_path / "A-NAME-TOO-LONG.TXT").write_bytes(b"x")
    return tavrin.create(str(tmp_path / "N.PKG"), [str(tmp_path / "A-NAME-TOO-LONG.TXT")])


def in_the_way(tmp_path):
    (tmp_path / "file").write_bytes(b"a file where a directory would be made")
    return tmp_path / "file"


# Each failure: what is done, the exception, words of its message, its disk.
FAILURES = {
    "no such file": (lambda s, t: tavrin.Package(str(t / "none.pkg")),
                     tavrin.PackageError, "Unable to open file", None),
    "not a package": (not_a_package, tavrin.PackageError,
                      "is not a valid Tavrin package", None),
    "no volumes": (lambda s, t: tavrin.Package([]), tavrin.PackageError, "no volume", None),
    "one disk given twice": (one_disk_twice, tavrin.PackageError, "are both disk #2", None),
    "a disk of another package": (another_packages_disk, tavrin.PackageError,
                                  "another package", None),
    "a code page the system lacks": (lambda s, t: tavrin.Package(s.volumes[0], encoding="X-9"),
                                     tavrin.PackageError, "no code page X-9", None),
    "a disk missing, opening": (lambda s, t: missing_disk(s, t).test(),
                                tavrin.PackageError, "disk #3", 3),
    "a disk missing, reading": (lambda s, t: missing_disk(s, t).read("FIVE.TXT"),
                                tavrin.PackageError, "disk #3", 3),
    "a disk missing, unpacking": (lambda s, t: missing_disk(s, t).extract(str(t / "out")),
                                  tavrin.PackageError, "disk #3", 3),
    "a disk missing, at an offset": (
        lambda s, t: missing_disk(s, t).open("FIVE.TXT").read(), tavrin.PackageError, "disk #3", 3),
    "no such file in the package": (lambda s, t: tavrin.Package(s.volumes[0]).read("NONE.TXT"),
                                    tavrin.PackageError, "holds no file NONE.TXT", None),
    "damaged data, read": (lambda s, t: read_every_file(chunk_overwritten(s, t), whole_read),
                           tavrin.CorruptError, "", None),
    "damaged data, at an offset": (
        lambda s, t: read_every_file(chunk_overwritten(s, t), read_by_file_object),
        tavrin.CorruptError, "", None),
    "a stream that does not expand": (lambda s, t: tavrin.explode(b"\x00\x06garbage"),
                                      tavrin.CorruptError, "Error occured uncompressing", None),
    "a dictionary of no size": (lambda s, t: tavrin.implode(b"x", dictionary=3000),
                                tavrin.PackageError, "1024, 2048 or 4096", None),
    "a disk size of nothing": (lambda s, t: tavrin.create(str(t / "N.PKG"), [s.volumes[0]],
                                                          disk_size="a lot"),
                               tavrin.PackageError, "a disk size is", None),
    "create, no files": (lambda s, t: tavrin.create(str(t / "N.PKG"), []),
                         tavrin.PackageError, "no file", None),
    "create, a file that is not there": (
        lambda s, t: tavrin.create(str(t / "N.PKG"), [str(t / "gone.txt")]),
        tavrin.PackageError, "Unable to open file", None),
    "create, a name too long": (long_name, tavrin.PackageError,
                                "A-NAME-TOO-LONG.TXT is not a valid file name", None),
    "extract, a destination that cannot be made": (
        lambda s, t: tavrin.Package(s.volumes[0]).extract(str(in_the_way(t) / "out")),
        tavrin.PackageError, "Error occured creating directory", None),
    "extract, overwrite of no kind": (
        lambda s, t: tavrin.Package(s.volumes[0]).extract(str(t), overwrite="sometimes"),
        tavrin.PackageError, "overwrite takes", None),
}


@pytest.mark.parametrize("case", FAILURES, ids=list(FAILURES))
def test_each_failure_is_an_exception_in_the_systems_words(spanning, tmp_path, case):
    action, kind, words, disk = FAILURES[case]
    with pytest.raises(kind) as raised:
        action(spanning, tmp_path)
    assert type(raised.value) is kind
    assert words in str(raised.value)
    assert raised.value.disk == disk


def test_a_name_that_would_leave_the_destination_is_never_written(tmp_path):
    (tmp_path / "AAAAAAAA.TXT").write_bytes(b"outside")
    package = str(tmp_path / "N.PKG")
    tavpkg("create", "--stored", package, str(tmp_path / "AAAAAAAA.TXT"))
    data = open(package, "rb").read().replace(b"AAAAAAAA.TXT", b"../AAAAA.TXT")
    open(package, "wb").write(data)
    pkg = tavrin.Package(package)
    assert pkg.files[0].name == "../AAAAA.TXT"
    (outcome,) = pkg.extract(str(tmp_path / "out" / "in"))
    assert outcome.state == "skipped" and "destination" in outcome.reason
    assert not (tmp_path / "out" / "AAAAA.TXT").exists()


def test_an_existing_package_is_replaced_only_when_asked(spanning, tmp_path):
    package = tmp_path / "N.PKG"
    package.write_bytes(b"an older package")
    with pytest.raises(tavrin.PackageError, match="already exists"):
        tavrin.create(str(package), [spanning.volumes[0]])
    assert package.read_bytes() == b"an older package"
    tavrin.create(str(package), [spanning.volumes[0]], overwrite=True)
    assert tavrin.Package(str(package)).read("DEMO.PKG") == open(spanning.volumes[0], "rb").read()


def damaged_single_volume(tmp_path):
    contents = {"ONE.TXT": sample_text(40000, 1), "TWO.TXT": sample_text(400000, 2),
                "THREE.TXT": sample_text(100, 3), "FOUR.BIN": binary_bytes(3000, 4),
                "FIVE.TXT": sample_text(5000, 5)}
    made = Spanning(str(tmp_path / "made"), contents, "2.88M")
    volume = made.volumes[0]
    data = bytearray(open(volume, "rb").read())
    # Inside TWO.TXT's imploded data, the most of the package: it alone is hit.
    middle = len(data) * 45 // 100
    data[middle:middle + 200] = b"\x55" * 200
    open(volume, "wb").write(bytes(data))
    return made


def test_a_damaged_package_gives_what_it_holds_when_salvaged(tmp_path):
    made = damaged_single_volume(tmp_path)
    plain = tavrin.Package(made.volumes[0]).test()
    assert [o.state for o in plain] == ["whole", "damaged", "lost", "lost", "lost"]
    assert plain[1].reason and "TWO.TXT" in plain[2].reason
    salvaged = tavrin.Package(made.volumes[0], salvage=True)
    outcomes = salvaged.test()
    assert [o.state for o in outcomes] == ["whole", "damaged", "whole", "whole", "whole"]
    assert 0 < outcomes[1].bytes < 400000
    written = salvaged.extract(str(tmp_path / "out"))
    for o in written:
        data = open(o.path, "rb").read()
        if o.state == "whole":
            assert data == made.contents[o.name]
        else:
            assert o.path.endswith("TWO.TXT.partial")
            # What came before the damaged chunks; a chunk hit may expand,
            # wrongly, before the stream is found broken.
            assert len(data) == o.bytes and data[:16384] == made.contents[o.name][:16384]
    assert sorted(os.listdir(tmp_path / "out")) == sorted(
        ["ONE.TXT", "TWO.TXT.partial", "THREE.TXT", "FOUR.BIN", "FIVE.TXT"])
    assert not any(o.state == "damaged" for o in salvaged.test()[2:])


def tavpkg_salvage(volumes):
    """What tavpkg test --salvage says became of each file: its state as the
    module names it, and the good bytes of a partial one."""
    said = {}
    for line in tavpkg("test", "--salvage", *volumes, check=False).decode().splitlines():
        kind, _, rest = line.strip().partition(": ")
        if kind in ("whole", "partial", "lost"):
            for name in rest.split(", ") if kind != "partial" else [rest]:
                words = name.split(" (")
                state = {"whole": "whole", "partial": "damaged", "lost": "lost"}[kind]
                good = int(words[1].split()[0]) if kind == "partial" else None
                said[words[0]] = (state, good)
    return said


@pytest.mark.parametrize("given", ["the first alone", "every volume but the missing one"])
def test_a_missing_disk_is_passed_over_when_salvaged_as_tavpkg_does(spanning, tmp_path, given):
    volume = copy_volumes(spanning, str(tmp_path / "pkg"))
    shutil.rmtree(os.path.dirname(volume % 2))
    volumes = [volume % 1]
    if given != "the first alone":
        volumes += [volume % k for k in range(3, len(spanning.volumes) + 1)]
    outcomes = tavrin.Package(volumes, salvage=True).extract(str(tmp_path / "out"))
    said = tavpkg_salvage(volumes)
    assert len(said) == len(outcomes)
    for o in outcomes:
        state, good = said[o.name]
        assert o.state == state, o
        if o.state == "whole":
            assert open(o.path, "rb").read() == spanning.contents[o.name]
        if o.state == "damaged":
            assert o.bytes == good
            assert open(o.path, "rb").read() == spanning.contents[o.name][:good]
    # ONE.TXT stands on disk 1, TWO.BIN runs onto disk 2.
    assert [o.state for o in outcomes[:2]] == ["whole", "damaged"]
    assert "disk #2" in outcomes[1].reason


def test_a_file_opened_when_salvaged_past_a_missing_disk_reads_as_extract_keeps_it(
        spanning, tmp_path):
    volume = copy_volumes(spanning, str(tmp_path / "pkg"))
    shutil.rmtree(os.path.dirname(volume % 2))
    pkg = tavrin.Package(volume % 1, salvage=True)
    kept = pkg.extract(str(tmp_path / "out"))
    assert {o.state for o in kept} == {"whole", "damaged", "lost"}
    for o in kept:
        if o.state == "lost":
            with pytest.raises(tavrin.PackageError):
                pkg.open(o.name)
            continue
        with pkg.open(o.name) as f:
            assert f.read() == open(o.path, "rb").read(), o
            assert f.seek(0, os.SEEK_END) == o.bytes
