"""What the tests of the tavrin package share: tavpkg (packages, disks and
implode streams to compare with), the sample, the corpus, and packages of
several disks as volume files and as floppy images."""

import os
import random
import shutil
import subprocess

import pytest

TAVPKG = os.environ.get("TAV_TAVPKG", "tavpkg")
SOURCE = os.environ.get("TAV_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
CORPUS = os.environ.get("TAV_CORPUS_DIR", os.path.join(SOURCE, "..", "shared", "corpus"))


def tavpkg(*args, stdin=None, check=True):
    """Runs tavpkg; its standard output (bytes)."""
    run = subprocess.run([TAVPKG, *map(str, args)], input=stdin, capture_output=True,
                         check=False)
    if check and run.returncode != 0:
        raise AssertionError("tavpkg %s: %s" % (" ".join(map(str, args)), run.stderr.decode()))
    return run.stdout


def sample_text(size, seed):
    """Text of words, as documents are: it implodes as text does."""
    rng = random.Random(seed)
    words = [b"package", b"disk", b"volume", b"file", b"chunk", b"the", b"of", b"and", b"show",
             b"slide", b"%d" % seed]
    out = bytearray()
    while len(out) < size:
        out += rng.choice(words) + (b"\n" if rng.random() < 0.1 else b" ")
    return bytes(out[:size])


def binary_bytes(size, seed):
    """Bytes that barely compress."""
    return random.Random(seed).randbytes(size)


@pytest.fixture(scope="session")
def sample():
    """The bundled sample (two disks) and the files it holds."""
    return {
        "disk1": os.path.join(SOURCE, "examples", "disk1", "sample.pkg"),
        "disk2": os.path.join(SOURCE, "examples", "disk2", "sample.pkg"),
        "files": os.path.join(SOURCE, "examples", "files"),
    }


class Spanning:
    """A package of several files over several disks made by tavpkg create
    --disk-size: DIR/disk1/DEMO.PKG, DIR/disk2/DEMO.PKG, ..."""

    def __init__(self, root, contents, disk_size):
        self.root = root
        self.contents = contents
        source = os.path.join(root, "source")
        os.makedirs(source)
        paths = []
        for name, data in contents.items():
            paths.append(os.path.join(source, name))
            with open(paths[-1], "wb") as f:
                f.write(data)
        self.package = os.path.join(root, "pkg", "DEMO.PKG")
        tavpkg("create", "--disk-size", disk_size, self.package, *paths)
        self.volumes = []
        while os.path.exists(self.volume(len(self.volumes) + 1)):
            self.volumes.append(self.volume(len(self.volumes) + 1))

    def volume(self, disk):
        return os.path.join(self.root, "pkg", "disk%d" % disk, "DEMO.PKG")


@pytest.fixture(scope="session")
def spanning(tmp_path_factory):
    """Five files, text and binary, over at least three disks of 60 KB."""
    contents = {
        "ONE.TXT": sample_text(90000, 1), "TWO.BIN": binary_bytes(70000, 2),
        "THREE.TXT": sample_text(300, 3), "FOUR.BIN": binary_bytes(25000, 4),
        "FIVE.TXT": sample_text(150000, 5),
    }
    made = Spanning(str(tmp_path_factory.mktemp("spanning")), contents, "60K")
    assert len(made.volumes) >= 3
    return made


def mkfs_fat():
    for place in ("/usr/sbin/mkfs.fat", "/sbin/mkfs.fat"):
        if os.access(place, os.X_OK):
            return place
    return shutil.which("mkfs.fat") or "mkfs.fat"


def floppy_image(image, volume, kilobytes=160, name="DEMO.PKG"):
    """A FAT12 floppy image holding the volume file as NAME."""
    subprocess.run([mkfs_fat(), "-C", image, str(kilobytes)], check=True,
                   capture_output=True)
    subprocess.run(["mcopy", "-i", image, volume, "::" + name], check=True, capture_output=True)
    return image
