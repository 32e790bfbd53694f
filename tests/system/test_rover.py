"""The rover against the simulated world on a pty: detection finds the device, moves reach it
as the exact bytes and drive the simulated rover, sensor readings come back, and an RCX without
firmware gets one downloaded."""
import os
import re
import tempfile
import time
import unittest

from harness import Program, edit_profile, free_port, make_installation, read_profile
from webclient import post

# Started once at the first main tick: sensors on, then a move (1 = Forward).
TEST_ACTIONS = "SANDPIPER_TEST_ROVER"


def sim_log(root):
    path = os.path.join(root, "TEMP", "simulator.log")
    if not os.path.exists(path):
        return ""
    with open(path, encoding="latin-1") as f:
        return f.read()


def received_hex(log, device):
    """Every byte the simulated device received, as one hex string."""
    return " ".join(line.split(" rx ", 1)[1] for line in log.splitlines() if line.startswith(device + " rx "))


def poses(log):
    return [tuple(float(v) for v in m.groups()) for m in re.finditer(r"pose x=([-\d.]+) y=([-\d.]+) heading", log)]


def wait_until(predicate, timeout=20):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.1)
    return False


class RoverStation:
    def __init__(self, tmp, settings=(), actions=None, extra=()):
        self.root = tmp
        self.port = free_port()
        self.profile = make_installation(tmp, "--station", port=self.port, simulator="on", extra=extra)
        # Only the simulated port exists, so the search never waits on a machine's real ports.
        for n in (2, 3, 4):
            edit_profile(self.profile, "SANDPIPER", f"SerialDevice{n}", os.path.join(tmp, f"no-port-{n}"))
        for section, key, value in settings:
            edit_profile(self.profile, section, key, value)
        env = {TEST_ACTIONS: actions} if actions else None
        self.program = Program(self.profile, env=env)

    def log(self):
        return sim_log(self.root)


class InterfaceBTest(unittest.TestCase):
    def test_station_finds_box_drives_rover_and_reads_sensors(self):
        with tempfile.TemporaryDirectory() as tmp:
            st = RoverStation(tmp, [("SANDPIPER", "LightSensorPort", "6"), ("SANDPIPER", "TouchSensorPort", "1"),
                                    ("SANDPIPER", "Distance", "2")], actions="sensors,1")
            try:
                self.assertTrue(st.program.wait_for("Rover interface: Interface B on COM1"), st.program.output())
                # Bright ground under the light sensor, nothing touched.
                self.assertTrue(st.program.wait_for("Sensors: light 13 touch 0"), st.program.output())
                self.assertTrue(wait_until(lambda: "motors=0,0" in st.log().split("motors=7,7", 1)[-1]),
                                st.log())
                rx = received_hex(st.log(), "ifb")
                # Handshake, then the reset, then the move: keep-alive, restart, power and direction.
                self.assertTrue(rx.startswith("00 23 23 23 24 24 24 70 00 23 23 23 24 24 24"), rx)
                move = "00 23 23 23 24 24 24 70 00 23 23 23 24 24 24 00 b7 01 b7 02 92 03 94 03 91 03"
                self.assertIn(move, rx)
                # The move ends with a stop and a new handshake.
                self.assertIn("91 03 70", rx[rx.index(move):].replace(" 00 23 23 23 24 24 24", ""))
                track = poses(st.log())
                self.assertGreater(track[-1][0] - track[0][0], 0.2, track)
                self.assertAlmostEqual(track[-1][1], track[0][1], places=2)
            finally:
                self.assertEqual(st.program.stop(), 0)
            profile = read_profile(st.profile)["SANDPIPER"]
            self.assertEqual(profile["LegoInterface"], "0")
            self.assertEqual(profile["Serial_port"], "1")
            self.assertEqual(profile["Distance"], "2")
            with open(st.profile, encoding="latin-1") as f:
                self.assertNotIn("/dev/pts", f.read())

    def test_browser_move_drives_the_simulated_rover(self):
        with tempfile.TemporaryDirectory() as tmp:
            st = RoverStation(tmp, extra=["--visitor-level", "2"])
            try:
                self.assertTrue(st.program.wait_for("Station running"), st.program.output())
                _, _, body = post(st.port, "/frame0?~1", "ScreenName=driver")
                self.assertIn(b"<frameset", body)
                # A click on the pad's forward arrow, 2 seconds at power 5.
                post(st.port, "/spsp~move?~1", "move.x=86&move.y=10&distance=2&power=5")
                self.assertTrue(wait_until(lambda: "motors=0,0" in st.log().split("motors=5,5", 1)[-1]
                                           and "motors=5,5" in st.log()), st.log())
                self.assertIn("00 b5 01 b5 02 92 03 94 03 91 03", received_hex(st.log(), "ifb"))
                track = poses(st.log())
                self.assertGreater(track[-1][0] - track[0][0], 0.15, track)
            finally:
                self.assertEqual(st.program.stop(), 0)
            self.assertEqual(read_profile(st.profile)["SANDPIPER"]["Power"], "5")

    def test_no_interface_when_nothing_answers(self):
        with tempfile.TemporaryDirectory() as tmp:
            st = RoverStation(tmp, [("SIMULATOR", "Enabled", "0")], actions="1")
            try:
                self.assertTrue(st.program.wait_for("Station running"), st.program.output())
                out = st.program.output()
                self.assertIn("Rover interface: none", out)
                self.assertIn("Could not find LEGO interface!", out)
            finally:
                self.assertEqual(st.program.stop(), 0)
            self.assertEqual(read_profile(st.profile)["SANDPIPER"]["LegoInterface"], "-1")


def write_firmware(root):
    """A small S-record image, the kind of file the installation's system folder holds."""
    lines = ["S00600004844521B"]
    for block in range(4):
        address = 0x8000 + block * 16
        data = bytes((block * 16 + i) & 0xFF for i in range(16))
        record = bytes([len(data) + 3, address >> 8, address & 0xFF]) + data
        lines.append("S1" + record.hex().upper() + "%02X" % (0xFF - (sum(record) & 0xFF)))
    lines.append("S9030000FC")
    with open(os.path.join(root, "system", "Firm0309.lgo"), "w") as f:
        f.write("\n".join(lines) + "\n")


class RcxTest(unittest.TestCase):
    RCX = [("SIMULATOR", "Interface", "1"), ("SANDPIPER", "LegoInterface", "1")]

    def test_firmware_download_into_a_brick_without_firmware(self):
        with tempfile.TemporaryDirectory() as tmp:
            st = RoverStation(tmp, self.RCX + [("SIMULATOR", "RcxFirmware", "0")])
            write_firmware(tmp)
            try:
                self.assertTrue(st.program.wait_for("Rover interface: RCX on COM1"), st.program.output())
                self.assertTrue(st.program.wait_for("RCX ready", timeout=30), st.program.output())
                out = st.program.output()
                self.assertIn("does not have the command interpreter", out)
                self.assertLess(out.index("RCX downloading firmware"), out.index("RCX ready"))
                log = st.log()
                self.assertIn("rcx firmware unlocked", log)
                requests = [l for l in log.splitlines() if l.startswith("rcx request")]
                kinds = [r.split()[2] for r in requests]
                for op in ("65", "75", "a5"):
                    self.assertTrue(any(k in (op, "%02x" % (int(op, 16) ^ 8)) for k in kinds), (op, kinds))
            finally:
                self.assertEqual(st.program.stop(), 0)

    def test_missing_firmware_file_ends_in_the_failure_message(self):
        with tempfile.TemporaryDirectory() as tmp:
            st = RoverStation(tmp, self.RCX + [("SIMULATOR", "RcxFirmware", "0")])
            try:
                self.assertTrue(st.program.wait_for("Could not download firmware file to RCX!", timeout=30),
                                st.program.output())
            finally:
                self.assertEqual(st.program.stop(), 0)

    def test_move_reaches_the_brick_and_sensors_come_back(self):
        with tempfile.TemporaryDirectory() as tmp:
            st = RoverStation(tmp, self.RCX + [("SANDPIPER", "LightSensorPort", "2"),
                                               ("SANDPIPER", "TouchSensorPort", "1")], actions="sensors,1")
            try:
                self.assertTrue(st.program.wait_for("Rover interface: RCX on COM1"), st.program.output())
                self.assertTrue(st.program.wait_for("Sensors: light 13 touch 0"), st.program.output())
                # Motors on, then off again when the move's second has passed.
                self.assertTrue(wait_until(lambda: re.search(r"request 2[19] 83(.|\n)*request 2[19] 47", st.log())),
                                st.log())
                requests = [l[len("rcx request "):] for l in st.log().splitlines() if l.startswith("rcx request")]
                # Forward at level 7: power and direction per motor, then motors 0 and 1 on.
                motors = ["13 01 02 07", "e1 81", "13 02 02 07", "e1 82", "13 04 02 00", "21 83"]
                start = requests.index(motors[0])
                self.assertEqual(requests[start:start + len(motors)], motors)
                self.assertIn("32 01 03", requests)  # light sensor type on input 2
                track = poses(st.log())
                self.assertGreater(track[-1][0] - track[0][0], 0.1, track)
            finally:
                self.assertEqual(st.program.stop(), 0)
            self.assertEqual(read_profile(st.profile)["SANDPIPER"]["LegoInterface"], "1")


if __name__ == "__main__":
    unittest.main()
