#!/usr/bin/python3
"""Package.extract against tavpkg extract on the same package, in the same
run: a package of about 200 MB (the benchmark corpus, its files repeated 70
times), each side extracting every file into a fresh directory (in /dev/shm
where there is one, so that the figure is theirs and not the disk's
writeback), the two interleaved over the iterations. Reported: both
throughputs, the ratio of tavpkg's time to the module's (the goal: at least
0.9) and the median of the iterations' ratios, and the same for processor
time (user and system).

    PYTHONPATH=build/native/python /usr/bin/python3 bench/python/extract_bench.py \\
        build/native/cli/tavpkg [ITERATIONS]
"""

import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import tavrin

COPIES = 70
HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.environ.get("TAV_CORPUS_DIR", os.path.join(HERE, "..", "..", "..", "shared", "corpus"))


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def own_cpu():
    usage = resource.getrusage(resource.RUSAGE_SELF)
    return usage.ru_utime + usage.ru_stime


def main():
    tavpkg = sys.argv[1]
    iterations = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    place = "/dev/shm" if os.path.isdir("/dev/shm") else None
    scratch = tempfile.mkdtemp(prefix="tavrin-bench-", dir=place)
    try:
        source = os.path.join(scratch, "in")
        os.makedirs(source)
        bench = os.path.join(CORPUS, "bench")
        corpus = sorted(os.path.join(bench, name) for name in os.listdir(bench))
        files = []
        size = 0
        for copy in range(COPIES):
            for k, path in enumerate(corpus):
                files.append(os.path.join(source, "F%02d_%02d.DAT" % (copy, k)))
                os.symlink(path, files[-1])
                size += os.path.getsize(path)
        package = os.path.join(scratch, "big.pkg")
        subprocess.run([tavpkg, "create", package] + files, check=True, stdout=subprocess.DEVNULL)
        pkg = tavrin.Package(package)

        def by_tavpkg(out):
            before = children_cpu()
            start = time.perf_counter()
            subprocess.run([tavpkg, "extract", "--yes", package, "-C", out], check=True,
                           stdout=subprocess.DEVNULL)
            return time.perf_counter() - start, children_cpu() - before

        def by_module(out):
            before = own_cpu()
            start = time.perf_counter()
            outcomes = pkg.extract(out)
            elapsed = time.perf_counter() - start, own_cpu() - before
            assert all(o.state == "whole" for o in outcomes)
            return elapsed

        times = {"tavpkg": [], "module": []}
        for i in range(iterations):
            for side, run in (("tavpkg", by_tavpkg), ("module", by_module)):
                out = os.path.join(scratch, "out")
                times[side].append(run(out))
                shutil.rmtree(out)
        mb = size / 1e6
        for side in times:
            elapsed = sum(t for t, _ in times[side])
            print("%-7s %7.1f MB/s  (%d iterations of %.0f MB)" % (
                side, mb * iterations / elapsed, iterations, mb))
        ratio = sum(t for t, _ in times["tavpkg"]) / sum(t for t, _ in times["module"])
        median = statistics.median(a[0] / b[0] for a, b in zip(times["tavpkg"], times["module"]))
        cpu = sum(c for _, c in times["tavpkg"]) / sum(c for _, c in times["module"])
        print("ratio %.3f (tavpkg's time / the module's; goal >= 0.9), median %.3f, "
              "cpu_ratio %.3f" % (ratio, median, cpu))
    finally:
        shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
