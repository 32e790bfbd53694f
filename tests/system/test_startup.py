"""The program's life, seen from outside: start-up checks, role, single copy, shutdown."""
import os
import shutil
import tempfile
import unittest

from harness import Program, edit_profile, free_port, make_installation, read_profile, start_station


class StartupTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="sandpiper-")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_station_runs_until_terminated_and_writes_settings_back(self):
        station = start_station(self.tmp)
        self.assertEqual(station.stop(), 0, station.output())
        profile = read_profile(os.path.join(self.tmp, "sandpiper.ini"))
        self.assertEqual(profile["SANDPIPER"]["Power"], "7")
        self.assertEqual(profile["MESSAGE"]["Nummsg"], "0")
        self.assertEqual(profile["MESSAGE"]["Greeting"], "0")
        self.assertEqual(profile["JPEG"]["JPEG_Quality"], "90")
        self.assertIn("Shut down", station.output())

    def test_second_copy_on_the_same_profile_is_refused(self):
        first = start_station(self.tmp)
        try:
            second = Program(first.profile)
            self.assertEqual(second.wait(), 1)
            self.assertIn("Another copy of the Sand Piper Software is already running.", second.output())
            self.assertIsNone(first.proc.poll(), "the first copy must keep running")
        finally:
            self.assertEqual(first.stop(), 0)

    def test_earth_site_writes_its_connection_settings(self):
        profile = make_installation(self.tmp, "--earth-site")
        site = Program(profile)
        self.assertTrue(site.wait_for("Earth site running"), site.output())
        self.assertEqual(site.stop(), 0)
        values = read_profile(profile)
        self.assertEqual(values["SANDPIPER"]["ConnectionStatus"], "1")
        self.assertEqual(values["ADDRESS"]["PrincipalAddress"], "127.0.0.1")
        # An Earth site writes back no station settings.
        self.assertNotIn("Power", values["SANDPIPER"])

    def test_fatal_installation_faults_end_with_status_1(self):
        cases = [
            ("install folder", lambda d: edit_profile(os.path.join(d, "sandpiper.ini"), "SANDPIPER", "RootDir", d + "/gone"),
             "Could not find install directory"),
            ("res folder", lambda d: shutil.rmtree(os.path.join(d, "res")), "Could not find bitmap directory"),
            ("pattern bitmap", lambda d: os.remove(os.path.join(d, "res", "pattern3.bmp")),
             "Could not open bitmap file " + "{d}/res/pattern3.bmp"),
            ("pattern not a bitmap", lambda d: open(os.path.join(d, "res", "pattern1.bmp"), "w").write("XX"),
             "Could not open bitmap file"),
        ]
        for name, damage, message in cases:
            with self.subTest(name):
                d = tempfile.mkdtemp(dir=self.tmp)
                profile = make_installation(d, port=free_port())
                damage(d)
                program = Program(profile)
                self.assertEqual(program.wait(), 1, program.output())
                self.assertIn(message.format(d=d), program.output())

    def test_missing_sound_folder_warns_and_runs(self):
        profile = make_installation(self.tmp, port=free_port())
        shutil.rmtree(os.path.join(self.tmp, "sound"))
        program = Program(profile)
        self.assertTrue(program.wait_for("Station running"), program.output())
        self.assertIn("Could not find sound directory", program.output())
        self.assertEqual(program.stop(), 0)

    def test_missing_panel_bitmap_quits_through_the_shutdown(self):
        profile = make_installation(self.tmp, port=free_port())
        os.remove(os.path.join(self.tmp, "res", "moveu_b.bmp"))
        program = Program(profile)
        self.assertEqual(program.wait(), 0, program.output())
        self.assertIn("Could not open bitmap file", program.output())
        self.assertIn("Shut down", program.output())
        # Start-up stopped before the settings were read: none are written back.
        self.assertNotIn("Power", read_profile(profile)["SANDPIPER"])

    def test_garbage_profile_starts_with_defaults(self):
        profile = make_installation(self.tmp, port=free_port())
        with open(profile, "ab") as f:
            f.write(b"\n\x00\xff garbage line\n[SANDPIPER\nPower=99999999999999999999\nDistance=x\n"
                    b"[MESSAGE]\nNummsg=-5\n" + b"A" * 100000 + b"\n")
        program = Program(profile)
        self.assertTrue(program.wait_for("Station running"), program.output())
        self.assertEqual(program.stop(), 0)


if __name__ == "__main__":
    unittest.main()
