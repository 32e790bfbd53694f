"""Runs the end-to-end browser test (tests/e2e) when Node and playwright-core are installed."""
import os
import shutil
import subprocess
import unittest

import harness

E2E = os.path.join(harness.REPO, "tests", "e2e")


class BrowserEndToEnd(unittest.TestCase):
    def test_visitor_drives_from_chromium(self):
        node = shutil.which("node")
        if not node or not os.path.isdir(os.path.join(E2E, "node_modules", "playwright-core")):
            self.skipTest("playwright-core is not installed (make deps)")
        if not os.path.exists("/usr/bin/chromium"):
            self.skipTest("no /usr/bin/chromium")
        env = dict(os.environ, SANDPIPER_BIN=os.path.abspath(harness.BIN),
                   SANDPIPER_ASSETS=os.path.abspath(harness.ASSETS),
                   SANDPIPER_REPO=os.path.abspath(harness.REPO))
        run = subprocess.run([node, "--test", "drive.test.mjs"], cwd=E2E, env=env,
                             capture_output=True, text=True, timeout=240)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)


if __name__ == "__main__":
    unittest.main()
