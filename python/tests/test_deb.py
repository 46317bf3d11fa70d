"""The Debian package python3-tavrin as a person installing it meets it:
made by CPack from the build tree as scripts/package makes it, read with
dpkg-deb, checked by lintian, and unpacked into a scratch root with dpkg -x,
where Debian's python3 imports it from there and reads the sample."""

import os
import subprocess
import sys

import pytest

CPACK = os.environ.get("TAV_CPACK")
CONFIG = os.environ.get("TAV_PYTHON_CPACK_CONFIG")

pytestmark = pytest.mark.skipif(not (CPACK and CONFIG),
                                reason="run by ctest, which says where CPack's configuration is")


def run(*args, **kwargs):
    return subprocess.run(list(map(str, args)), capture_output=True, text=True, **kwargs)


@pytest.fixture(scope="module")
def deb(tmp_path_factory):
    out = tmp_path_factory.mktemp("deb")
    made = run(CPACK, "--config", CONFIG, "-B", out)
    debs = [name for name in os.listdir(out) if name.endswith(".deb")]
    assert made.returncode == 0 and len(debs) == 1, made.stdout + made.stderr
    return out / debs[0]


def field(info, name):
    for line in info.splitlines():
        if line.startswith(" %s: " % name):
            return line.split(": ", 1)[1]
    return ""


def test_its_control_fields_name_it_and_the_dependencies_found(deb):
    arch = run("dpkg", "--print-architecture").stdout.strip()
    info = run("dpkg-deb", "--info", deb).stdout
    assert field(info, "Package") == "python3-tavrin"
    assert deb.name == "python3-tavrin_%s_%s.deb" % (field(info, "Version"), arch)
    assert field(info, "Section") == "python"
    depends = field(info, "Depends")
    version = "%d.%d" % sys.version_info[:2]
    for wanted in ("libc6 (>= ", "libstdc++6 (>= ", "python3 (>= %s)" % version):
        assert wanted in depends, depends


def test_lintian_finds_no_error(deb):
    lintian = run("lintian", "--display-info", deb)
    print("lintian:\n" + lintian.stdout)
    assert lintian.returncode == 0 and "E: " not in lintian.stdout, lintian.stdout


def test_unpacked_it_is_imported_by_debians_python_and_reads_the_sample(deb, tmp_path, sample):
    root = tmp_path / "root"
    assert run("dpkg", "-x", deb, root).returncode == 0
    listing = run("dpkg-deb", "--contents", deb).stdout
    assert "./usr/lib/python3/dist-packages/tavrin/__init__.py" in listing
    assert "./usr/lib/python3/dist-packages/tavrin/__init__.pyi" in listing
    assert "./usr/share/doc/python3-tavrin/copyright" in listing
    script = (
        "import sys, tavrin\n"
        "print(tavrin.__file__)\n"
        "pkg = tavrin.Package(sys.argv[1])\n"
        "print(' '.join(o.state for o in pkg.test()))\n"
        "print(pkg.read('README.TXT') == open(sys.argv[2], 'rb').read())\n")
    env = {"PATH": "/usr/bin:/bin", "PYTHONPATH": str(root / "usr/lib/python3/dist-packages")}
    used = run("/usr/bin/python3", "-c", script, sample["disk1"],
               os.path.join(sample["files"], "README.TXT"), env=env, cwd=tmp_path)
    assert used.returncode == 0, used.stderr
    where, states, same = used.stdout.splitlines()
    assert where.startswith(str(root / "usr/lib/python3/dist-packages/tavrin/"))
    assert states == "whole whole whole whole" and same == "True"
