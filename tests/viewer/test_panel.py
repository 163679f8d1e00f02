"""--hud-panel: a translucent backing behind each of the layer's texts, and
nowhere else."""

import os
import shutil

import numpy as np

from harness import ViewerCase

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")


class Panel(ViewerCase):
    def shot(self, args):
        shutil.rmtree(os.path.join(self.dir, "data"), ignore_errors=True)
        shutil.copytree(os.path.join(EXAMPLES, "graphene-flake", "data"),
                        os.path.join(self.dir, "data"))
        p = self.start(["--hud"] + args)
        p.key("l", "l", "a", "a")  # atoms across the window, coloured by energy
        p.drawn()
        img = p.shot()
        p.stop()
        return img

    def test_the_panel_only_darkens_what_is_behind_the_texts(self):
        plain, panel = self.shot([]), self.shot(["--hud-panel"])
        differ = (plain != panel).any(axis=2)
        differ[:18, 200:] = False  # the frame rate and its descenders: they differ by run
        self.assertGreater(differ.sum(), 500)
        # where anything changed, it is the picture under one or two layers of 60 % black
        was, now = plain[differ], panel[differ]
        once = (np.abs(now - was * 0.4) <= 2).all(axis=1)
        twice = (np.abs(now - was * 0.16) <= 2).all(axis=1)
        self.assertTrue((once | twice).all(), (was[~(once | twice)][:5], now[~(once | twice)][:5]))
        # and only near the layer's texts: none of it in the middle of the picture
        self.assertFalse(differ[150:330, 30:330].any())
