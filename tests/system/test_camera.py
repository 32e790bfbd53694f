"""The station's camera seen from outside: the simulated camera as a capture driver, the
driver fall-back saved in the profile, and the vendor files adjusted at start-up."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import harness
from harness import Program, edit_profile, make_installation, read_profile
from webclient import get, post


def decode(jpeg):
    """(width, height, rows of RGB bytes) through djpeg, top row first."""
    ppm = subprocess.run(["djpeg", "-pnm"], input=jpeg, stdout=subprocess.PIPE, check=True).stdout
    magic, width, height, _, pixels = ppm.split(maxsplit=4)
    assert magic == b"P6", magic
    width, height = int(width), int(height)
    return width, height, [pixels[r * width * 3:(r + 1) * width * 3] for r in range(height)]


def rover_centre(rows):
    """The centre of the rover's red body in the picture, or None."""
    xs, ys = [], []
    for y, row in enumerate(rows):
        for x in range(0, len(row), 3):
            r, g, b = row[x], row[x + 1], row[x + 2]
            if r > 150 and g < 90 and b < 90:
                xs.append(x // 3)
                ys.append(y)
    if not xs:
        return None
    return sum(xs) / len(xs), sum(ys) / len(ys)


class CameraTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="sandpiper-camera-")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def run_station(self, simulator, driver=None, vendor_files=()):
        profile = make_installation(self.tmp, "--station", simulator=simulator)
        if driver is not None:
            edit_profile(profile, "DRIVER", "VideoDriver", driver)
        for name, text in vendor_files:
            with open(os.path.join(self.tmp, "vendor", name), "w") as f:
                f.write(text)
        station = Program(profile)
        self.assertTrue(station.wait_for("Station running"), station.output())
        self.assertEqual(station.stop(), 0, station.output())
        return read_profile(profile)

    def test_simulated_camera_is_found_when_the_configured_driver_is_missing(self):
        first_free = next(n for n in range(10) if not os.path.exists(f"/dev/video{n}"))
        profile = self.run_station("on", driver=9 if first_free != 9 else 8)
        self.assertEqual(profile["DRIVER"]["VideoDriver"], str(first_free))

    def test_without_any_camera_the_configured_driver_is_kept(self):
        if any(os.path.exists(f"/dev/video{n}") for n in range(10)):
            self.skipTest("this machine has a camera")
        profile = self.run_station("off", driver=3)
        self.assertEqual(profile["DRIVER"]["VideoDriver"], "3")

    def test_start_up_adjusts_the_quickcam_files_it_finds(self):
        self.run_station("on", vendor_files=[("QUICKCAM.INI", "[quickcam]\nBrightness=80\n"),
                                             ("QCCOLOR.INI", "")])
        quickcam = read_profile(os.path.join(self.tmp, "vendor", "QUICKCAM.INI"))
        self.assertEqual(quickcam["SANDPIPER"]["Size40"], "8")
        self.assertEqual(quickcam["SANDPIPER"]["Xfermode"], "2")
        self.assertEqual(quickcam["QUICKCAM"]["Brightness"], "80")
        colour = read_profile(os.path.join(self.tmp, "vendor", "QCCOLOR.INI"))
        self.assertEqual(colour["SANDPIPER"]["Xfermode"], "3")
        self.assertEqual(colour["SANDPIPER"]["Format"], "2")
        self.assertFalse(os.path.exists(os.path.join(self.tmp, "vendor", "VVLCPIA.INI")))


class CameraPictureTest(unittest.TestCase):
    """"~image" of a station with the simulator: the simulated camera films the rover."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="sandpiper-picture-")
        self.port = harness.free_port()
        self.station = harness.start_station(self.tmp, port=self.port, simulator="on",
                                             extra=["--visitor-level", "2"])
        self.source = "127.0.0.30"
        _, _, body = post(self.port, "/frame0?~1", "ScreenName=watcher", self.source)
        self.assertIn(b"<frameset", body)

    def tearDown(self):
        self.assertEqual(self.station.stop(), 0, self.station.output())
        shutil.rmtree(self.tmp, ignore_errors=True)

    def picture(self, n):
        _, headers, body = get(self.port, f"/spsp~image?~{n}", self.source)
        self.assertIn("Content-type:image/jpeg", headers)
        return decode(body)

    def test_picture_shows_the_rover_and_follows_its_move(self):
        width, height, rows = self.picture(2)
        self.assertEqual((width, height), (320, 240))
        before = rover_centre(rows)
        self.assertIsNotNone(before, "the rover is not in the picture")
        post(self.port, "/spsp~move?~3", "move.x=86&move.y=10&distance=3&power=7", self.source)
        after, deadline, n = before, time.monotonic() + 20, 4
        while time.monotonic() < deadline:
            time.sleep(0.5)
            after = rover_centre(self.picture(n)[2])
            n += 1
            if after and abs(after[0] - before[0]) + abs(after[1] - before[1]) > 3:
                break
        self.assertGreater(abs(after[0] - before[0]) + abs(after[1] - before[1]), 3)

    def test_zoom_choice_sets_the_picture_size(self):
        post(self.port, "/spsp~setzoom?~3", "zoom=1", self.source)
        sizes, deadline, n = [], time.monotonic() + 20, 10
        while time.monotonic() < deadline and (160, 120) not in sizes:
            sizes.append(self.picture(n)[:2])
            n += 1
            time.sleep(0.2)
        self.assertIn((160, 120), sizes)
        post(self.port, "/spsp~setzoom?~30", "zoom=2", self.source)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and sizes[-1] != (320, 240):
            sizes.append(self.picture(n)[:2])
            n += 1
            time.sleep(0.2)
        self.assertEqual(sizes[-1], (320, 240))

    def test_without_a_session_there_is_no_picture(self):
        _, headers, body = get(self.port, "/spsp~image?~9", "127.0.0.31")
        self.assertNotIn("Content-type:image/jpeg", headers)


class NoCameraTest(unittest.TestCase):
    def test_station_without_camera_answers_nocamera(self):
        if any(os.path.exists(f"/dev/video{n}") for n in range(10)):
            self.skipTest("this machine has a camera")
        tmp = tempfile.mkdtemp(prefix="sandpiper-nocamera-")
        port = harness.free_port()
        station = harness.start_station(tmp, port=port, extra=["--visitor-level", "2"])
        try:
            post(port, "/frame0?~1", "ScreenName=nobody", "127.0.0.32")
            _, headers, body = get(port, "/spsp~image?~2", "127.0.0.32")
            with open(os.path.join(harness.REPO, "dist", "SIRWDOCS", "images", "NOCAMERA.GIF"), "rb") as f:
                self.assertEqual(body, f.read())
        finally:
            self.assertEqual(station.stop(), 0)
            shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
