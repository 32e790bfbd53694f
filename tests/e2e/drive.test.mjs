// End to end in headless Chromium: a visitor logs in with a screen name, the frameset loads,
// the camera picture shows, the rover drives forward, the logbook shows the move, and a posted
// script stays text.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, dirname } from "node:path";
import { createServer } from "node:net";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = dirname(fileURLToPath(import.meta.url));
const repo = process.env.SANDPIPER_REPO ?? join(here, "..", "..");
const bin = process.env.SANDPIPER_BIN ?? join(repo, "build", "sandpiper");
const assets = process.env.SANDPIPER_ASSETS ?? join(repo, "build", "assets");

// A free port below the kernel's ephemeral range, so that no outgoing connection of another
// test can take it before the station binds it.
function tryPort(port) {
  return new Promise((resolve) => {
    const s = createServer();
    s.once("error", () => resolve(null));
    s.listen(port, "127.0.0.1", () => {
      const bound = s.address().port;
      s.close(() => resolve(bound));
    });
  });
}

async function freePort() {
  for (let i = 0; i < 200; i++) {
    const port = await tryPort(20000 + Math.floor(Math.random() * 12000));
    if (port !== null) return port;
  }
  return tryPort(0);
}

async function startStation(dir, port) {
  execFileSync(join(repo, "tools", "make-installation"),
    [dir, "--station", "--port", String(port), "--simulator", "on", "--visitor-level", "2",
     "--assets", assets], { stdio: "ignore" });
  const env = { ...process.env };
  delete env.DISPLAY; delete env.WAYLAND_DISPLAY; delete env.QT_QPA_PLATFORM;
  const station = spawn(bin, ["--profile", join(dir, "sandpiper.ini"), "--headless"], { env });
  let output = "";
  station.stdout.on("data", (d) => (output += d));
  station.stderr.on("data", (d) => (output += d));
  const deadline = Date.now() + 20000;
  while (!output.includes("Station running")) {
    if (Date.now() > deadline || station.exitCode !== null) throw new Error("station did not start:\n" + output);
    await new Promise((r) => setTimeout(r, 50));
  }
  return station;
}

test("a visitor logs in, drives, reads the logbook and posts a message", async () => {
  const dir = mkdtempSync(join(tmpdir(), "sp-e2e-"));
  const profileDir = mkdtempSync(join(tmpdir(), "sp-e2e-browser-"));
  const port = await freePort();
  const station = await startStation(dir, port);
  const context = await chromium.launchPersistentContext(profileDir, {
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--no-first-run"],
  });
  try {
    const page = context.pages()[0] ?? (await context.newPage());
    page.setDefaultTimeout(15000);
    await page.goto(`http://127.0.0.1:${port}/`);
    await page.getByRole("button", { name: "Log in and drive" }).click();
    await page.locator("#sn").fill("e2e_pilot");
    await page.getByRole("button", { name: "Enter the station" }).click();

    // The frameset: picture, control, status and log frames.
    await page.waitForFunction(() => window.frames.length === 4);
    const frame = (name) => page.frame({ name });
    await page.waitForFunction(() => !!window.frames.control?.document.querySelector("#distance"));
    // The simulated camera's picture is shown.
    await page.waitForFunction(() => {
      const img = window.frames.picture?.document.getElementById("cam");
      return img && img.complete && img.naturalWidth === 320;
    });
    const control = frame("control");
    await control.selectOption("#distance", "2");
    await control.getByRole("button", { name: "Forward", exact: true }).click();

    // The picture frame answers the command and the logbook frame then shows the move.
    await page.waitForFunction(() =>
      (window.frames.log?.document.body?.innerText ?? "").includes("Move forward 2 sec with power 7x"));
    const logText = await frame("log").locator("body").innerText();
    assert.match(logText, /e2e_pilot: Move forward 2 sec with power 7x/);

    // A message with a script element is shown as text and never runs.
    const status = frame("status");
    await status.locator("#msg").fill("<script>window.top.pwned = 1</script>hello");
    await status.getByRole("button", { name: "Post message" }).click();
    await page.waitForFunction(() => (window.frames.log?.document.body?.innerText ?? "").includes("Post a message"));
    await frame("status").getByRole("link", { name: "Messages" }).click();
    await page.waitForFunction(() =>
      (window.frames.log?.document.body?.innerText ?? "").includes("<script>window.top.pwned = 1</script>hello"));
    const scripts = await frame("log").locator("script").count();
    assert.equal(scripts, 0);
    assert.equal(await page.evaluate(() => window.pwned), undefined);
  } finally {
    await context.close();
    station.kill("SIGTERM");
    await new Promise((r) => station.once("exit", r));
    rmSync(dir, { recursive: true, force: true });
    rmSync(profileDir, { recursive: true, force: true });
  }
});
