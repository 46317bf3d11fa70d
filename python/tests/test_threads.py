"""The interpreter's lock is let go while chunks expand, so that another
thread runs meanwhile: two threads reading two packages at once then take
about the time one takes. Whether the lock is let go is judged by what
another thread does during one call, never by a time: with the switch
interval made longer than any call, a thread that holds the lock through a
call lets no other Python code run in it at all."""

import os
import sys
import threading
import time

import pytest

import tavrin

from conftest import CORPUS


@pytest.fixture(scope="module")
def big_package(tmp_path_factory):
    # Text as documents are, long enough that expanding it takes a while.
    folder = tmp_path_factory.mktemp("threads")
    bench = os.path.join(CORPUS, "bench")
    text = b"".join(open(os.path.join(bench, name), "rb").read() for name in sorted(os.listdir(bench))
                    if not name.endswith((".jpeg", ".pdf")))
    data = text * 4
    (folder / "BIG.TXT").write_bytes(data)
    path = tavrin.create(folder / "P.PKG", [folder / "BIG.TXT"])[0]
    os.remove(folder / "BIG.TXT")
    return path, data


def steps_of_another_thread_during(call):
    """How many steps a second Python thread makes while `call` runs: each
    step gives the lock back (sleep(0)), so the call's thread can take it
    again once its call is done."""
    steps = 0
    stop = threading.Event()
    running = threading.Event()

    def count():
        nonlocal steps
        running.set()
        while not stop.is_set():
            steps += 1
            time.sleep(0)

    old = sys.getswitchinterval()
    sys.setswitchinterval(5)
    thread = threading.Thread(target=count)
    try:
        thread.start()
        running.wait()
        # Nothing between here and the call gives the lock back.
        before = steps
        call()
        during = steps - before
    finally:
        stop.set()
        thread.join()
        sys.setswitchinterval(old)
    return during


@pytest.mark.parametrize("how", ["read", "open"])
def test_another_thread_runs_while_a_file_is_expanded(big_package, how):
    path, data = big_package
    pkg = tavrin.Package(path)
    buffer = bytearray(len(data))

    def read():
        if how == "read":
            assert pkg.read("BIG.TXT") == data
        else:
            with pkg.open("BIG.TXT") as f:
                assert f.readinto(buffer) == len(data)
            assert buffer == data

    assert steps_of_another_thread_during(read) > 0


def test_two_threads_read_two_packages_at_once(big_package):
    path, data = big_package
    packages = [tavrin.Package(path), tavrin.Package(path)]
    got = {}

    def read(pkg):
        got[id(pkg)] = pkg.read("BIG.TXT")

    threads = [threading.Thread(target=read, args=(pkg,)) for pkg in packages]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert all(got[id(pkg)] == data for pkg in packages)
