"""Configuration with one library's package taken away: it stops with the one
line that names the Debian package to install. The package is taken away by
configuring against a copy of /usr's headers, libraries and package files
(symbolic links) without that package's own files."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("ZC_SOURCE", os.path.abspath(os.path.join(os.path.dirname(__file__), "../..")))
LIBDIR = "/usr/lib/x86_64-linux-gnu"
SKIP = 77

# package hidden, package the message names (freeglut3-dev only points to libglut-dev)
CASES = [
    ("libgl-dev", "libgl-dev"),
    ("libglu1-mesa-dev", "libglu1-mesa-dev"),
    ("libglut-dev", "freeglut3-dev"),
    ("libgtest-dev", "libgtest-dev"),
    ("libgmock-dev", "libgmock-dev"),
    ("libbenchmark-dev", "libbenchmark-dev"),
]


def package_files(pkg):
    p = subprocess.run(["dpkg-query", "-L", pkg], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                       text=True, timeout=60)
    if p.returncode != 0:
        return None
    files = [f for f in p.stdout.split() if not os.path.isdir(f)]  # its folders are shared
    return set(files) | {os.path.realpath(f) for f in files}


def mirror(src, dst, hidden, recurse):
    """Links every entry of src into dst except hidden files; descends into the
    directories recurse(path) accepts, links the others whole."""
    os.makedirs(dst, exist_ok=True)
    for name in os.listdir(src):
        s, d = os.path.join(src, name), os.path.join(dst, name)
        if s in hidden or os.path.realpath(s) in hidden:
            continue
        if os.path.isdir(s) and not os.path.islink(s) and recurse(s):
            mirror(s, d, hidden, recurse)
        else:
            os.symlink(s, d)


class Required(unittest.TestCase):
    def configure(self, hidden):
        root = tempfile.mkdtemp(prefix="zc-root-")
        self.addCleanup(shutil.rmtree, root, True)
        mirror("/usr/include", root + "/usr/include", hidden, lambda s: True)
        mirror(LIBDIR, root + LIBDIR, hidden,
               lambda s: s.startswith((LIBDIR + "/cmake", LIBDIR + "/pkgconfig")))
        mirror("/usr/share/pkgconfig", root + "/usr/share/pkgconfig", hidden, lambda s: True)
        env = dict(os.environ)
        env["PKG_CONFIG_LIBDIR"] = root + LIBDIR + "/pkgconfig:" + root + "/usr/share/pkgconfig"
        env["PKG_CONFIG_SYSROOT_DIR"] = root
        return subprocess.run(
            ["cmake", "-S", SOURCE, "-B", root + "/build", "-DZC_TESTS=ON", "-DZC_BENCH=ON",
             "-DCMAKE_FIND_ROOT_PATH=" + root, "-DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY",
             "-DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY", "-DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY"],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=600)

    def test_nothing_missing_configures(self):
        r = self.configure(set())
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_a_missing_library_names_its_package(self):
        for hidden, named in CASES:
            with self.subTest(package=hidden):
                files = package_files(hidden)
                if files is None:
                    self.skipTest(hidden + " is not installed")
                r = self.configure(files)
                self.assertNotEqual(r.returncode, 0)
                lines = [l.strip() for l in r.stderr.splitlines() if "install the Debian package" in l]
                self.assertEqual(len(lines), 1, r.stderr)
                self.assertTrue(lines[0].endswith(" not found: install the Debian package " + named),
                                lines[0])


if __name__ == "__main__":
    if not shutil.which("dpkg-query"):
        print("skipped: needs dpkg-query")
        sys.exit(SKIP)
    unittest.main()
