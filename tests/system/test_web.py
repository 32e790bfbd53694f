"""The station's web server over real sockets: files, refusals, logins, queue, driving, messages."""
import os
import re
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import unittest

import harness
from webclient import get, post, request, split, wait_closed

NOFILE_MARK = b"Page not available"
AUTHFL_MARK = b"Login failed"


class WebStation(unittest.TestCase):
    """One station for the whole class; each test uses addresses of its own (127.0.0.x)."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="sp-web-")
        cls.port = harness.free_port()
        cls.program = harness.start_station(cls.tmp, port=cls.port, extra=["--visitor-level", "2"])
        cls.profile = os.path.join(cls.tmp, "sandpiper.ini")
        cls.temp = os.path.join(cls.tmp, "TEMP")

    @classmethod
    def tearDownClass(cls):
        cls.program.stop()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def security_log(self):
        with open(os.path.join(self.temp, "SECURITYLOG.TXT"), "rb") as f:
            return f.read()

    def login(self, source, name="ann"):
        status, headers, body = post(self.port, "/frame0?~1", f"ScreenName={name}", source)
        self.assertIn(b"<frameset", body)
        return headers

    def test_static_files_and_refusals(self):
        cases = [
            # path, expected content type, mark in body
            ("/", "Content-type:text/html", b"Ares Vallis Test Yard"),
            ("/index.html", "Content-type:text/html", b"Log in and drive"),
            ("/images/move.gif", "Content-type:image/gif", b"GIF89a"),
            ("/missing.gif", "Content-type:image/gif", NOFILE_MARK),
            ("/../etc/passwd", "Content-type:text/html", NOFILE_MARK),
            ("/system.htm", "Content-type:text/html", NOFILE_MARK),
            ("/admin", "Content-type:text/html", NOFILE_MARK),
            ("/%2e%2e/sandpiper.ini", "Content-type:text/html", NOFILE_MARK),
            ("/escape/sandpiper.ini", "Content-type:text/html", NOFILE_MARK),
            ("/spsp~frame2?~1", "Content-type:text/html", AUTHFL_MARK),
            ("/spsp~nothing?~1", "Content-type:text/html", NOFILE_MARK),
        ]
        os.symlink(self.tmp, os.path.join(self.tmp, "SIRWDOCS", "escape"))
        for path, ctype, mark in cases:
            with self.subTest(path=path):
                status, headers, body = get(self.port, path, source="127.0.0.9")
                self.assertEqual(status, "HTTP/1.0 200 Okay")
                self.assertEqual(headers[0], ctype)
                self.assertEqual(headers[1], f"Content-Length:{len(body)}")
                self.assertIn(mark, body)
        log = self.security_log()
        self.assertIn(b"[127.0.0.9]", log)
        self.assertIn(b"GET /missing.gif", log)
        self.assertIn(b"GET /escape/sandpiper.ini", log)

    def test_post_to_file_and_other_methods(self):
        status, _, body = post(self.port, "/index.htm", "x=1", source="127.0.0.10")
        self.assertIn(NOFILE_MARK, body)
        with socket.create_connection(("127.0.0.1", self.port), timeout=10) as s:
            s.sendall(b"PUT /index.htm HTTP/1.0\r\n\r\n")
            self.assertTrue(wait_closed(s, 5), "an unknown method is given up")

    def test_links_are_numbered_freshly(self):
        first = get(self.port, "/")[2]
        second = get(self.port, "/")[2]
        a = re.search(rb"login\?~(\d+)", first).group(1)
        b = re.search(rb"login\?~(\d+)", second).group(1)
        self.assertNotEqual(a, b)

    def test_help_page_follows_referer(self):
        _, _, body = get(self.port, "/help?~5", headers=f"Referer: http://127.0.0.1:{self.port}/index.htm?~12\r\n")
        self.assertIn(b"Help: The station", body)
        _, _, body = get(self.port, "/help?~5")
        self.assertIn(b"Help topics", body)

    def test_logins(self):
        harness.edit_profile(self.profile, "STRFILTER", "forbiddenTermNum", "1")
        harness.edit_profile(self.profile, "STRFILTER", "forbiddenTerm1", "word")
        cases = [
            # form, agent, mark
            ("ScreenName=Bad_Word9", "Mozilla/5.0", b"Screen name refused"),
            ("ScreenName=abc&Country=Germany&CountryVal=1", "Mozilla/1.22", b"Your browser is too old"),
            ("Username=nobody&Password=x", "Mozilla/5.0", AUTHFL_MARK),
            ("ScreenName=abc&Country=Germany&CountryVal=1", "Mozilla/5.0", b"<frameset"),
        ]
        for form, agent, mark in cases:
            with self.subTest(form=form, agent=agent):
                _, _, body = post(self.port, "/frame0?~3", form, source="127.0.0.11", agent=agent)
                self.assertIn(mark, body)
        _, _, body = get(self.port, "/login?~17")
        self.assertIn(b'name="ScreenName"', body)

    def test_table_user_with_protected_and_plain_passwords(self):
        add = subprocess.run([harness.BIN, "--profile", self.profile, "--add-user", "mia", "1"],
                             input=b"secret_42\n", capture_output=True)
        self.assertEqual(add.returncode, 0, add.stderr)
        users = harness.read_profile(self.profile)["PASSWORD"]
        k = next(k[8:] for k, v in users.items() if k.startswith("Username") and v == "mia")
        self.assertTrue(users["Password" + k].startswith("$argon2id$"))
        harness.edit_profile(self.profile, "PASSWORD", "PasswordNum", str(int(users["PasswordNum"]) + 1))
        n = int(users["PasswordNum"]) + 1
        harness.edit_profile(self.profile, "PASSWORD", f"Username{n}", "old")
        harness.edit_profile(self.profile, "PASSWORD", f"Password{n}", "plain1")
        cases = [("mia", "secret_42", b"<frameset"), ("mia", "secret_43", AUTHFL_MARK),
                 ("old", "plain1", b"<frameset"), ("old", "plain", AUTHFL_MARK)]
        for user, password, mark in cases:
            with self.subTest(user=user, password=password):
                _, _, body = post(self.port, "/frame0?~1", f"Username={user}&Password={password}",
                                  source="127.0.0.12")
                self.assertIn(mark, body)
        self.assertNotIn(b"secret_4", self.security_log())

    def test_drive_message_and_logbook(self):
        src = "127.0.0.20"
        self.login(src, "rover_fan")
        _, _, body = post(self.port, "/spsp~move?~1", "move.x=86&move.y=10&distance=5&power=7", src)
        self.assertIn(b'id="cam"', body)
        _, _, log = get(self.port, "/spsp~frame22?~2", src)
        self.assertIn(b"<strong>rover_fan</strong>: Move forward 5 sec with power 7x", log)
        _, _, control = get(self.port, "/spsp~frame3?~3", src)
        self.assertIn(b'<option value="5" selected>5 sec', control)
        _, _, body = post(self.port, "/spsp~sendmessage?~4", "message=" + "%3Cscript%3Ealert(1)%3C/script%3E", src)
        post(self.port, "/spsp~usermessages?~5", "x=1", src)
        _, _, frame = get(self.port, "/spsp~frame22?~6", src)
        self.assertIn(b"&lt;script&gt;alert(1)&lt;/script&gt;", frame)
        self.assertNotIn(b"<script>alert", frame)

    def test_queue_page_for_other_sites(self):
        _, headers, body = get(self.port, "/spsites/wait_time?~1")
        self.assertIn(b"QueueWaitTime=", body)

    def test_second_operator_waits(self):
        first, second = "127.0.0.30", "127.0.0.31"
        # Other tests' visitors may hold the turn; the second of these two always waits.
        self.login(first, "first")
        headers = self.login(second, "second")
        self.assertTrue(any(h.startswith("Refresh:") for h in headers), headers)
        _, _, control = get(self.port, "/spsp~frame3?~1", second)
        self.assertIn(b"You are watching", control)
        _, _, frame = get(self.port, "/spsp~frame22?~1", second)
        self.assertIn(b"You have to wait approximately", frame)

    def test_site_filter_refuses_listed_addresses(self):
        harness.edit_profile(self.profile, "DISALLOWED_SITES", "site0", "10.1.1.1 127.0.0.40")
        harness.edit_profile(self.profile, "DISALLOWED_SITES", "site2", "127.0.0.41")
        try:
            reply = request(self.port, b"GET / HTTP/1.0\r\n\r\n", source="127.0.0.40")
            self.assertEqual(reply, b"HTTP/1.0 403 Authorization Failure\r\nContent-Length:66\r\n\r\n"
                                    b"<html><head></head><body>403 Authorization Failure</body></html>\r\n")
            # site1 is missing: the list ends there.
            status, _, _ = split(request(self.port, b"GET / HTTP/1.0\r\n\r\n", source="127.0.0.41"))
            self.assertEqual(status, "HTTP/1.0 200 Okay")
        finally:
            harness.edit_profile(self.profile, "DISALLOWED_SITES", "site0", None)
            harness.edit_profile(self.profile, "DISALLOWED_SITES", "site2", None)

    def test_silent_client_does_not_hold_up_others(self):
        with socket.create_connection(("127.0.0.1", self.port), timeout=10) as silent:
            silent.sendall(b"GET / HTTP/1.0\r\n")  # never finished
            status, _, _ = get(self.port, "/")
            self.assertEqual(status, "HTTP/1.0 200 Okay")
            self.assertTrue(wait_closed(silent, 5), "the silent client is given up")

    def test_bad_input_never_stops_the_server(self):
        garbage = [
            b"\x00\x01\x02" * 1000,
            b"GET " + b"A" * 30000 + b" HTTP/1.0\r\n\r\n",
            b"POST /spsp~sendmessage?~1 HTTP/1.0\r\nContent-Length: 99999999999999999999\r\n\r\nmessage=x",
            b"POST /frame0?~1 HTTP/1.0\r\nContent-Length: 5\r\n\r\n" + b"%" * 5,
            b"GET /" + b"?~" * 9000 + b" HTTP/1.0\r\n\r\n",
            b"GET /index.htm\x00/../../x HTTP/1.0\r\n\r\n",
            b"\r\n\r\n",
        ]
        for raw in garbage:
            with self.subTest(raw=raw[:40]):
                try:
                    reply = request(self.port, raw, timeout=10)
                except ConnectionResetError:
                    reply = b""
                self.assertTrue(reply == b"" or reply.startswith(b"HTTP/1.0 200 Okay"), reply[:80])
        status, _, _ = get(self.port, "/")
        self.assertEqual(status, "HTTP/1.0 200 Okay")


class WebSlots(unittest.TestCase):
    def test_hundred_and_first_connection_gets_400(self):
        with tempfile.TemporaryDirectory(prefix="sp-slots-") as tmp:
            port = harness.free_port()
            program = harness.start_station(tmp, port=port)
            held = []
            stop = threading.Event()

            def trickle():
                # A byte now and then keeps each held request alive (never complete).
                while not stop.wait(0.1):
                    for s in held:
                        try:
                            s.send(b"x")
                        except OSError:
                            pass
            try:
                for _ in range(100):
                    s = socket.create_connection(("127.0.0.1", port), timeout=10)
                    s.sendall(b"POST /x HTTP/1.0\r\nContent-Length: 100000\r\n\r\n")
                    held.append(s)
                feeder = threading.Thread(target=trickle, daemon=True)
                feeder.start()
                time.sleep(1.0)  # let the station accept them all
                reply = request(port, b"GET / HTTP/1.0\r\n\r\n")
                self.assertTrue(reply.startswith(b"HTTP/1.0 400 Unable to satisfy request now\r\n"), reply)
                self.assertIn(b"TRY IN A FEW SECONDS", reply)
            finally:
                stop.set()
                for s in held:
                    s.close()
                program.stop()

    def test_logs_written_at_stop(self):
        with tempfile.TemporaryDirectory(prefix="sp-logs-") as tmp:
            port = harness.free_port()
            program = harness.start_station(tmp, port=port, extra=["--visitor-level", "2"])
            post(port, "/frame0?~1", "ScreenName=zed")
            post(port, "/spsp~sendmessage?~2", "message=hello+mars")
            get(port, "/spsp~frame22?~3")
            self.assertEqual(program.stop(), 0)
            with open(os.path.join(tmp, "TEMP", "MESSAGE.TXT"), "rb") as f:
                self.assertIn(b'<span class="m">hello mars</span>', f.read())
            with open(os.path.join(tmp, "TEMP", "LOG.TXT"), "rb") as f:
                self.assertIn(b"zed", f.read())


if __name__ == "__main__":
    unittest.main()
