"""The interpreter's lock is let go while chunks expand: two threads that
read two packages at once take about the time one takes, where with the
lock held they would take the time of both. Both runs are measured in the
one test, and only their ratio is judged."""

import os
import shutil
import threading
import time

import tavrin

from conftest import CORPUS


def test_two_threads_read_two_packages_in_about_the_time_of_one(tmp_path):
    # Text as documents are, long enough that expanding it is most of the time.
    bench = os.path.join(CORPUS, "bench")
    text = b"".join(open(os.path.join(bench, name), "rb").read() for name in sorted(os.listdir(bench))
                    if not name.endswith((".jpeg", ".pdf")))
    data = text * 16
    (tmp_path / "BIG.TXT").write_bytes(data)
    first = tavrin.create(tmp_path / "P1.PKG", [tmp_path / "BIG.TXT"])[0]
    shutil.copy(first, tmp_path / "P2.PKG")
    os.remove(tmp_path / "BIG.TXT")
    packages = [tavrin.Package(tmp_path / name) for name in ("P1.PKG", "P2.PKG")]

    # Into buffers made beforehand: the memory is the system's to give
    # once, not in each run.
    buffers = {id(pkg): bytearray(len(data)) for pkg in packages}

    def read(pkg):
        with pkg.open("BIG.TXT") as f:
            assert f.readinto(buffers[id(pkg)]) == len(data)

    def one_after_the_other():
        for pkg in packages:
            read(pkg)

    def at_once():
        threads = [threading.Thread(target=read, args=(pkg,)) for pkg in packages]
        for t in threads:
            t.start()
        for t in threads:
            t.join()

    def best(run):
        times = []
        for _ in range(3):
            start = time.perf_counter()
            run()
            times.append(time.perf_counter() - start)
        return min(times)

    ratio = best(at_once) / best(one_after_the_other)
    # 0.5 where both threads have a processor each; 1 with the lock held.
    print("two threads at once: %.2f of the time one after the other" % ratio)
    assert ratio < 0.8, "two threads at once took %.2f of the time one after the other" % ratio
