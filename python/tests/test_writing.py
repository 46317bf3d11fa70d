"""The codec against tavpkg's, packages made by create as tavpkg reads them,
and unpacking: which files, under which names, over which files."""

import json
import os

import pytest
import tavrin

from conftest import CORPUS, binary_bytes, sample_text, tavpkg

CODEC_DATA = {
    "text": sample_text(100000, 1),
    "binary": binary_bytes(30000, 2),
    "empty": b"",
    "one byte": b"x",
}


@pytest.mark.parametrize("ascii", [False, True])
@pytest.mark.parametrize("dictionary", [1024, 2048, 4096])
@pytest.mark.parametrize("data", CODEC_DATA, ids=list(CODEC_DATA))
def test_implode_gives_tavpkgs_stream_and_explode_expands_it(ascii, dictionary, data):
    original = CODEC_DATA[data]
    stream = tavrin.implode(original, ascii=ascii, dictionary=dictionary)
    options = ["--dict", dictionary] + (["--ascii"] if ascii else [])
    assert stream == tavpkg("implode", *options, stdin=original)
    assert tavrin.explode(stream) == original
    assert tavpkg("explode", stdin=stream) == original


def test_the_corpus_round_trips():
    bench = os.path.join(CORPUS, "bench")
    for name in sorted(os.listdir(bench)):
        data = open(os.path.join(bench, name), "rb").read()
        assert tavrin.explode(tavrin.implode(data)) == data, name


@pytest.mark.parametrize("disk_size,disks", [(None, 1), ("100K", 2), (40000, 4)])
def test_a_package_made_by_create_is_what_tavpkg_reads(tmp_path, disk_size, disks):
    contents = {"A.TXT": sample_text(200000, 3), "B.BIN": binary_bytes(100000, 4),
                "EMPTY": b""}
    paths = []
    for name, data in contents.items():
        paths.append(tmp_path / "in" / name)
        paths[-1].parent.mkdir(exist_ok=True)
        paths[-1].write_bytes(data)
    package = tmp_path / "out" / "NEW.PKG"
    package.parent.mkdir()
    made = tavrin.create(package, paths, disk_size=disk_size)
    assert len(made) >= disks
    first = made[0]
    assert first == (str(package) if disk_size is None
                     else str(tmp_path / "out" / "disk1" / "NEW.PKG"))
    tavpkg("extract", "--yes", first, "-C", tmp_path / "unpacked")
    for name, data in contents.items():
        assert (tmp_path / "unpacked" / name).read_bytes() == data
        stat = os.stat(tmp_path / "in" / name)
        assert int(os.stat(tmp_path / "unpacked" / name).st_mtime) // 2 == int(stat.st_mtime) // 2
    assert [f.name for f in tavrin.Package(first).files] == list(contents)


def test_extract_takes_the_files_filtered_under_the_names_asked(sample, tmp_path):
    pkg = tavrin.Package(sample["disk1"])
    out = tmp_path / "out"
    taken = pkg.extract(out, filter=["*.txt"], lowercase=True)
    assert [(o.name, o.state) for o in taken] == [(f.name, "whole") for f in pkg.files]
    assert sorted(os.listdir(out)) == sorted(f.name.lower() for f in pkg.files)
    for o in taken:
        assert o.path == str(out / o.name.lower())
        assert open(o.path, "rb").read() == pkg.read(o.name)
    assert [o.name for o in pkg.extract(tmp_path / "two", filter="a*")] == ["AGENDA.TXT"]


def test_an_existing_file_is_kept_or_replaced_as_asked(sample, tmp_path):
    pkg = tavrin.Package(sample["disk1"])
    (tmp_path / "NOTES.TXT").write_bytes(b"mine")
    kept = {o.name: o for o in pkg.extract(tmp_path)}
    assert kept["NOTES.TXT"].state == "skipped" and kept["NOTES.TXT"].path is None
    assert "exists" in kept["NOTES.TXT"].reason
    assert (tmp_path / "NOTES.TXT").read_bytes() == b"mine"
    assert kept["README.TXT"].state == "whole"
    replaced = {o.name: o for o in pkg.extract(tmp_path, overwrite="always")}
    assert replaced["NOTES.TXT"].state == "whole"
    assert (tmp_path / "NOTES.TXT").read_bytes() == pkg.read("NOTES.TXT")
    assert sorted(os.listdir(tmp_path)) == sorted(f.name for f in pkg.files)


# Patterns as tavpkg's --filter takes them: "*.*" and "NAME.*" take a name
# without an extension too, any case, "?" for one character.
FILTERS = [["*.*"], ["readme.*"], ["*.txt"], ["?.BIN", "EMPTY"], ["*"], ["r*e"]]


@pytest.mark.parametrize("patterns", FILTERS, ids=[" ".join(p) for p in FILTERS])
def test_extract_takes_the_files_that_tavpkgs_filter_takes(tmp_path, patterns):
    names = ["README", "README.TXT", "A.BIN", "EMPTY", "NOTES.TXT"]
    for name in names:
        (tmp_path / name).write_bytes(name.encode())
    package = tmp_path / "F.PKG"
    tavpkg("create", package, *[tmp_path / name for name in names])
    filters = [a for p in patterns for a in ("--filter", p)]
    listed = json.loads(tavpkg("list", "--json", package, *filters, check=False))["files"]
    taken = tavrin.Package(package).extract(tmp_path / "out", filter=patterns)
    assert [o.name for o in taken] == [f["name"] for f in listed]
    assert taken
