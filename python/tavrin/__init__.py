"""Tavrin packages (.pkg) from Python: read, test, unpack and make them.

A package is a stream of records spread over one or more floppy disks, its
files' data in chunks compressed in the implode format. Its volumes are given
as files (disk1/DEMO.PKG, disk2/DEMO.PKG, ...) or as floppy images (.img),
in any order; the disks not given are looked for beside the first.

    >>> import tavrin
    >>> pkg = tavrin.Package("disk1/DEMO.PKG")
    >>> [f.name for f in pkg.files]
    ['README.TXT', 'SHOW.DAT']
    >>> data = pkg.read("README.TXT")
    >>> with pkg.open("SHOW.DAT") as f:
    ...     f.seek(10_000); head = f.read(4096)
    >>> pkg.extract("out", filter=["*.TXT"])

Nothing is ever asked: a disk that is missing raises PackageError (its
number in .disk), an existing file is kept or replaced as the call says.
The work runs without the interpreter's lock: threads read packages at once.
"""

import datetime as _datetime
import io as _io
import os as _os
from typing import Iterable, List, NamedTuple, Optional, Sequence, Union

from . import _tavrin
from ._tavrin import CorruptError, PackageError

__all__ = [
    "Package", "File", "Outcome", "PackageFile", "PackageError", "CorruptError",
    "implode", "explode", "create",
]

PathLike = Union[str, _os.PathLike]


class File(NamedTuple):
    """One file of a package's list."""

    name: str
    """Its name as the package stores it (at most 14 characters)."""
    size: int
    """Its size in bytes."""
    modified: Optional[_datetime.datetime]
    """Its date and time of last change, as MS-DOS kept it (local time, two
    seconds' precision); None when the package's date is no date."""
    index: int
    """Its place in the list, from 0."""


class Outcome(NamedTuple):
    """What became of one file in Package.extract or Package.test."""

    name: str
    state: str
    """"whole"; "damaged" (its data stops or is wrong: `bytes` good bytes
    came); "lost" (not found or not reached); "skipped" (extract: not
    written, see `reason`)."""
    reason: str
    """Why it is not whole, in the system's words; "" when it is."""
    bytes: int
    """The good bytes that came, from its start."""
    path: Optional[str]
    """extract: the file written; None when none was."""


def _dos_datetime(date: int, time: int) -> Optional[_datetime.datetime]:
    try:
        return _datetime.datetime(1980 + (date >> 9), (date >> 5) & 15, date & 31,
                                  time >> 11, (time >> 5) & 63, (time & 31) * 2)
    except ValueError:
        return None


def _volumes(files: Union[PathLike, Iterable[PathLike]]) -> List[str]:
    if isinstance(files, (str, bytes, _os.PathLike)):
        files = [files]
    return [_os.fsdecode(f) for f in files]


class PackageFile(_io.RawIOBase):
    """One file of a package as a read-only, seekable binary file.

    Made by Package.open. Each read expands the chunks it needs."""

    def __init__(self, reader, name: str):
        super().__init__()
        self._reader = reader
        self._position = 0
        self.name = name

    def readable(self) -> bool:
        return True

    def seekable(self) -> bool:
        return True

    def readinto(self, buffer) -> int:
        self._checkClosed()
        with memoryview(buffer) as view:
            n = self._reader.read_into(self._position, view.cast("B"))
        self._position += n
        return n

    def seek(self, offset: int, whence: int = _io.SEEK_SET) -> int:
        self._checkClosed()
        if whence == _io.SEEK_SET:
            position = offset
        elif whence == _io.SEEK_CUR:
            position = self._position + offset
        elif whence == _io.SEEK_END:
            position = self._reader.size + offset
        else:
            raise ValueError("whence is io.SEEK_SET, io.SEEK_CUR or io.SEEK_END")
        if position < 0:
            raise ValueError("negative seek position %d" % position)
        self._position = position
        return position

    def tell(self) -> int:
        self._checkClosed()
        return self._position

    def _checkClosed(self) -> None:
        if self.closed:
            raise ValueError("I/O operation on closed file.")


class Package:
    """A package, opened from its volume files or floppy images.

    files: the first volume (a path), or every volume given, in any order;
        a floppy image stands for its disk (IMAGE, or IMAGE:NAME).
    encoding: the code page of the names in the package ("437", "850",
        "1252", or a name iconv knows).
    salvage: read on past damage and missing disks: what a damaged package
        still holds comes out, and each file's outcome says what was lost.

    Raises PackageError (with the system's message) when the package cannot
    be opened, CorruptError when its file list is damaged.
    """

    def __init__(self, files: Union[PathLike, Iterable[PathLike]], encoding: str = "437",
                 salvage: bool = False):
        self._package = _tavrin._Package(_volumes(files), encoding, salvage)
        self.files: List[File] = [
            File(name, size, _dos_datetime(date, time), index)
            for name, size, date, time, index in self._package.entries()]
        """The package's files, in the order they stand."""
        self.salvage = salvage

    def _index(self, name: Union[str, File]) -> int:
        if isinstance(name, File):
            return name.index
        return self._package.index_of(name)

    def read(self, name: Union[str, File]) -> bytes:
        """The whole data of a file (its name in any case).

        Raises PackageError when there is no such file or a disk is
        missing, CorruptError when its data is damaged."""
        return self._package.read(self._index(name))

    def open(self, name: Union[str, File]) -> PackageFile:
        """A file of the package as a seekable binary file (io.RawIOBase).

        Only the reads expand data, each only the chunks that hold the
        bytes it reads: seeking is free. The first open of a package walks
        it once to find where its chunks stand."""
        index = self._index(name)
        return PackageFile(self._package.reader(index), self.files[index].name)

    def extract(self, destination: PathLike, filter: Optional[Sequence[str]] = None,
                lowercase: bool = False, overwrite: str = "never") -> List[Outcome]:
        """Unpacks files into a directory (made when missing), each dated
        as the package says; returns each taken file's outcome.

        filter: patterns as tavpkg's --filter takes them ("*.TXT"): * for
            any characters, ? for one, any case; "*.*" and "NAME.*" take
            names without an extension too. None: every file.
        lowercase: the files take their names in lower case.
        overwrite: "never" keeps a file that exists (its outcome "skipped"),
            "always" replaces it, with a whole new file only.
        A file whose name would leave the destination is skipped. Damage
        stops the run unless salvaging; a damaged file is kept, as far as
        it is good, only when salvaging (as NAME.partial). Raises
        PackageError when a disk is missing (not salvaging) or the
        destination cannot be made."""
        patterns = [] if filter is None else [filter] if isinstance(filter, str) else list(filter)
        return [Outcome(*o) for o in self._package.extract(
            _os.fsdecode(destination), patterns, lowercase, overwrite)]

    def test(self) -> List[Outcome]:
        """Reads every file to its end: each file's outcome, whole or
        damaged and why."""
        return [Outcome(*o) for o in self._package.test()]

    def __repr__(self) -> str:
        return "<tavrin.Package of %d files>" % len(self.files)


def implode(data: bytes, ascii: bool = False, dictionary: int = 4096) -> bytes:
    """One raw implode stream of the data: literals coded for text
    (ascii=True) or as bytes, a dictionary of 1024, 2048 or 4096 bytes."""
    return _tavrin.implode(bytes(data), ascii, dictionary)


def explode(stream: bytes) -> bytes:
    """The data of one raw implode stream; CorruptError when it does not
    expand."""
    return _tavrin.explode(bytes(stream))


def create(path: PathLike, files: Iterable[PathLike], disk_size: Union[None, int, str] = None,
           overwrite: bool = False, encoding: str = "437") -> List[str]:
    """Makes a package of the files (each under the last part of its path),
    imploded; returns the volume files written.

    disk_size: None for one volume; else the disks' size, in bytes or named
        ("360K", "720K", "1.2M", "1.44M", "2.88M", "100K"): the volumes then
        go to DIR/disk1/NAME, DIR/disk2/NAME, ... for the path DIR/NAME.
    overwrite: an existing package is replaced only when True.
    encoding: the code page the names are stored in."""
    size = 0 if disk_size is None else (
        _tavrin.parse_disk_size(disk_size) if isinstance(disk_size, str) else int(disk_size))
    return _tavrin.create(_os.fsdecode(path), _volumes(files), size, overwrite, encoding)
