# Type hints of the tavrin package (its docstrings are in __init__.py).
import datetime
import io
import os
from typing import Iterable, List, NamedTuple, Optional, Sequence, Union

_Path = Union[str, os.PathLike[str]]

class PackageError(Exception):
    disk: Optional[int]

class CorruptError(PackageError): ...

class File(NamedTuple):
    name: str
    size: int
    modified: Optional[datetime.datetime]
    index: int

class Outcome(NamedTuple):
    name: str
    state: str
    reason: str
    bytes: int
    path: Optional[str]

class PackageFile(io.RawIOBase):
    name: str
    def readable(self) -> bool: ...
    def seekable(self) -> bool: ...
    def readinto(self, buffer: bytearray | memoryview) -> int: ...
    def seek(self, offset: int, whence: int = ...) -> int: ...
    def tell(self) -> int: ...

class Package:
    files: List[File]
    salvage: bool
    def __init__(self, files: Union[_Path, Iterable[_Path]], encoding: str = "437",
                 salvage: bool = False) -> None: ...
    def read(self, name: Union[str, File]) -> bytes: ...
    def open(self, name: Union[str, File]) -> PackageFile: ...
    def extract(self, destination: _Path, filter: Optional[Sequence[str]] = None,
                lowercase: bool = False, overwrite: str = "never") -> List[Outcome]: ...
    def test(self) -> List[Outcome]: ...

def implode(data: bytes, ascii: bool = False, dictionary: int = 4096) -> bytes: ...
def explode(stream: bytes) -> bytes: ...
def create(path: _Path, files: Iterable[_Path], disk_size: Union[None, int, str] = None,
           overwrite: bool = False, encoding: str = "437") -> List[str]: ...
