"""Starting the real sandpiper binary from a fresh installation, for system tests.

Every station or Earth site started here listens on 127.0.0.1 ports chosen free, runs headless,
and is stopped (SIGTERM, then SIGKILL after a bound) by the test that started it.
"""
import os
import random
import signal
import socket
import subprocess
import tempfile
import time

BIN = os.environ.get("SANDPIPER_BIN", os.path.join(os.path.dirname(__file__), "../../build/sandpiper"))
ASSETS = os.environ.get("SANDPIPER_ASSETS", os.path.join(os.path.dirname(__file__), "../../build/assets"))
REPO = os.environ.get("SANDPIPER_REPO", os.path.join(os.path.dirname(__file__), "../.."))
MAKE_INSTALLATION = os.path.join(REPO, "tools", "make-installation")


def free_port():
    """A port that is free now, chosen below the kernel's ephemeral range: a port handed out by
    bind(0) can be taken by another test's outgoing connection before the station binds it."""
    for _ in range(200):
        port = random.randint(20000, 32000)
        with socket.socket() as s:
            try:
                s.bind(("127.0.0.1", port))
            except OSError:
                continue
            return port
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def make_installation(directory, role="--station", port=None, simulator="off", extra=()):
    """Creates an installation in directory and returns its profile path."""
    args = [MAKE_INSTALLATION, directory, role, "--simulator", simulator, "--assets", ASSETS]
    if port is not None:
        args += ["--port", str(port)]
    args += list(extra)
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
    return os.path.join(directory, "sandpiper.ini")


def read_profile(path):
    """The profile as {SECTION: {key: value}} with upper-case section names."""
    sections, current = {}, None
    with open(path, encoding="latin-1") as f:
        for line in f:
            line = line.strip()
            if line.startswith("[") and "]" in line:
                current = sections.setdefault(line[1:line.index("]")].upper(), {})
            elif current is not None and "=" in line:
                k, v = line.split("=", 1)
                current.setdefault(k.strip(), v.strip())
    return sections


def edit_profile(path, section, key, value):
    """Sets (or with value None removes) one key, keeping everything else."""
    lines = open(path, encoding="latin-1").read().splitlines()
    out, in_section, done = [], False, False
    for line in lines:
        s = line.strip()
        if s.startswith("["):
            if in_section and not done and value is not None:
                out.append(f"{key}={value}")
                done = True
            in_section = s[1:s.index("]")].upper() == section.upper()
        elif in_section and "=" in s and s.split("=", 1)[0].strip().lower() == key.lower():
            if value is not None:
                out.append(f"{key}={value}")
            done = True
            continue
        out.append(line)
    if not done and value is not None:
        if not in_section:
            out.append(f"[{section}]")
        out.append(f"{key}={value}")
    with open(path, "w", encoding="latin-1") as f:
        f.write("\n".join(out) + "\n")


class Program:
    """A running sandpiper process with its operator log collected."""

    def __init__(self, profile, args=("--headless",), env=None):
        self.profile = profile
        full_env = dict(os.environ)
        full_env.pop("DISPLAY", None)
        full_env.pop("WAYLAND_DISPLAY", None)
        full_env.pop("QT_QPA_PLATFORM", None)
        if env:
            full_env.update(env)
        self.log_path = tempfile.mktemp(prefix="sandpiper-log-")
        self._log = open(self.log_path, "wb")
        self.proc = subprocess.Popen([BIN, "--profile", profile, *args], stdout=self._log,
                                     stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, env=full_env)

    def output(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode("latin-1")

    def wait_for(self, text, timeout=20):
        """Waits until text appears in the output; False when the program ended or time ran out."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if text in self.output():
                return True
            if self.proc.poll() is not None:
                return text in self.output()
            time.sleep(0.05)
        return False

    def stop(self, timeout=20):
        """SIGTERM, then waits; returns the exit status."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            self.wait(timeout)
        self._log.close()
        return self.proc.returncode

    def wait(self, timeout=20):
        """Waits for the end; kills the program after timeout and returns None."""
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            return None


def start_station(tmp, port=None, simulator="off", extra=(), args=("--headless",), ready="Station running"):
    """Makes a station installation in tmp, starts it and waits until it runs."""
    profile = make_installation(tmp, "--station", port=port or free_port(), simulator=simulator, extra=extra)
    program = Program(profile, args)
    if not program.wait_for(ready):
        program.stop()
        raise AssertionError("station did not start:\n" + program.output())
    return program
