"""The station's camera seen from outside: the simulated camera as a capture driver, the
driver fall-back saved in the profile, and the vendor files adjusted at start-up."""
import os
import shutil
import tempfile
import unittest

from harness import Program, edit_profile, make_installation, read_profile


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


if __name__ == "__main__":
    unittest.main()
