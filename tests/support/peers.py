"""Runs a physics peer (lmp, or mpirun with lmp) so that it never touches an X
server: Open MPI's hwloc opens every X display it can reach through its GL
component, which resets or loses the private servers of the GL tests that run
beside it, and lmp dies when such a server goes away under it."""

import os
import subprocess


def peer_env(base=None):
    """The environment (this process's by default) without DISPLAY, with hwloc's GL
    component off."""
    env = dict(os.environ if base is None else base)
    env.pop("DISPLAY", None)
    env["HWLOC_COMPONENTS"] = "-gl"
    return env


def run_peer(args, cwd=None, timeout=900, env=None, **kwargs):
    """subprocess.run of a peer in that environment, stdin from /dev/null and a
    bound on the wait for it to end."""
    kwargs.setdefault("stdin", subprocess.DEVNULL)
    return subprocess.run(args, cwd=cwd, env=peer_env(env), timeout=timeout, **kwargs)
