"""The colour scales' maps (--colour-map, A) and the lock on their ends (K)."""

import os
import re
import shutil

import numpy as np

from harness import ViewerCase, layer_blocks as blocks, wait_for

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")

# The published maps' colours at 0, 1/2 and 1: viridis as matplotlib lists it,
# Moreland's cool-warm (his table), matplotlib's bwr.
VIRIDIS = ["#440154", "#21918c", "#fde725"]
COOLWARM = ["#3b4cc0", "#dddddd", "#b40426"]
BWR = ["#0000ff", "#ffffff", "#ff0000"]


def rgb(hexcode):
    return [int(hexcode[k:k + 2], 16) for k in (1, 3, 5)]


def kind(block, name):
    return [l[len(name) + 1:] for l in block if l.startswith(name + " ")]


class ColourMaps(ViewerCase):
    def example(self, name):
        shutil.copytree(os.path.join(EXAMPLES, name, "data"), os.path.join(self.dir, "data"))

    def last(self, after):
        """The newest block, once there is one more than after."""
        log = os.path.join(self.dir, "hud.txt")
        return wait_for(lambda: len(blocks(log)) > after and blocks(log)[-1],
                        what="a frame of the layer")

    def test_maps_give_the_published_colours(self):
        self.example("c60")
        p = self.start(["--colour-map", "uniform", "--hud-log", "hud.txt"])
        log = os.path.join(self.dir, "hud.txt")
        p.key("a", "a")  # energy
        table = [([], "Epot per atom", "uniform", VIRIDIS),
                 (["a"], "pressure", "uniform", COOLWARM),
                 (["A"], "pressure", "bwr", BWR),
                 (["a", "a", "a"], "Epot per atom", "bwr", VIRIDIS)]
        for keys, label, name, colours in table:
            with self.subTest(keys=keys, map=name, label=label):
                if keys:
                    p.key(*keys)
                n = len(blocks(log))
                p.drawn()
                b = self.last(n)
                self.assertTrue(kind(b, "scale")[0].startswith(label), b)
                self.assertEqual(kind(b, "scalemap"), [" ".join([name] + colours)])
                # the colour bar's top and bottom rows in the picture: the map's ends
                img = p.shot()
                def grey(px):
                    return px[0] == px[1] == px[2] and 170 <= px[0] <= 185

                # inside the bar: its outline's side on column 480, not its top or bottom
                rows = [y for y in range(img.shape[0])
                        if grey(img[y, 480]) and not grey(img[y, 486])]
                column = img[:, 486]
                top, bottom = column[rows[0]], column[rows[-1]]
                # (a pixel row or so in from the ends, where the map moves by up to 4 %)
                np.testing.assert_allclose(top, rgb(colours[2]), atol=12)
                np.testing.assert_allclose(bottom, rgb(colours[0]), atol=12)
        p.key("A")  # back to the layer's own maps: no map line
        n = len(blocks(log))
        p.drawn()
        self.assertEqual(kind(self.last(n), "scalemap"), [])

    def test_the_lock_holds_the_scale_while_the_run_moves(self):
        self.example("c60")
        p = self.start(["--hud", "--hud-log", "hud.txt"])
        log = os.path.join(self.dir, "hud.txt")
        p.key("a", "a", "s")

        def ends(b):
            s = kind(b, "scale")
            return (s[0], s[1], s[2]) if s else ("", "", "")

        # unlocked, the ends follow the frames
        first = ends(self.last(0))
        wait_for(lambda: ends(blocks(log)[-1])[1:] != first[1:], what="the scale to move")
        p.key("K")
        held = wait_for(lambda: [b for b in blocks(log) if ends(b)[0].endswith(", held")],
                        what="the scale held")
        at = blocks(log).index(held[0])
        # twenty frames on the run has moved, the ends have not
        wait_for(lambda: len(blocks(log)) > at + 20, what="twenty more frames")
        later = blocks(log)[at:at + 20]
        self.assertNotEqual(len({tuple(kind(b, "status")) for b in later}), 1)
        self.assertEqual({ends(b) for b in later}, {ends(held[0])})
        p.key("K")
        wait_for(lambda: not ends(blocks(log)[-1])[0].endswith(", held")
                 and ends(blocks(log)[-1])[1:] != ends(held[0])[1:], what="the scale let go")

    def test_the_keys_change_nothing_without_a_scale(self):
        # in the usual colours A and K have nothing to act on: same picture, no line
        self.example("c60")
        p = self.start()
        before, lines = p.shot(), p.err_lines()
        p.key("A", "K", "A", "K", "A")
        p.drawn()
        np.testing.assert_array_equal(p.shot(), before)
        self.assertEqual(p.err_lines(), lines)
