// Shared by the browser tests and the measuring script: Debian's Chromium through puppeteer-core,
// headless, with WebGL 2 on SwiftShader; a phone is 800x360 CSS px at devicePixelRatio 3 with
// touch. Everything is served and reached on 127.0.0.1 only.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import puppeteer from "puppeteer-core";

export const CHROMIUM = process.env.SD_CHROMIUM || "/usr/lib/chromium/chromium";
export const PHONE = { width: 800, height: 360, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true };

// Chromium's sandbox needs user namespaces that root does not get here: only as root is it off.
export function chromiumArgs() {
  const args = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
                "--autoplay-policy=user-gesture-required", "--no-first-run", "--no-default-browser-check",
                "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
                "--disable-backgrounding-occluded-windows", "--disable-background-networking",
                "--disable-component-update", "--disable-domain-reliability", "--disable-sync",
                // Nothing but the page on 127.0.0.1: any other address goes to a closed local port.
                "--proxy-server=127.0.0.1:9"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return args;
}

/// A fresh profile folder; the same folder again is a browser restart with the saved game.
export function newProfile(tag = "sd-web") {
  return mkdtempSync(join(tmpdir(), `${tag}-`));
}
export function removeProfile(dir) {
  rmSync(dir, { recursive: true, force: true });
}

export async function launch(profile, extraArgs = []) {
  return puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    userDataDir: profile,
    args: [...chromiumArgs(), ...extraArgs],
    defaultViewport: null,
    protocolTimeout: 120000,
  });
}

/// A browser for the length of `fn`, closed after; its profile (a new one named after `tag`) is
/// removed unless the caller passed one (the same profile again is a restart of the browser with
/// what it saved).
export async function withBrowser(fn, profile = null, tag = "sd-web") {
  const dir = profile || newProfile(tag);
  const browser = await launch(dir);
  try {
    return await fn(browser);
  } finally {
    await browser.close();
    if (!profile) removeProfile(dir);
  }
}

/// Opens the game page with `query` (e.g. "?scene=Match&seed=3") at `viewport` and waits for
/// the game's first frame.
/// `init`, when given, runs in the page before its own scripts (hooks on the browser's objects).
export async function openGame(browser, url, query = "", viewport = PHONE, init = null) {
  const page = await browser.newPage();
  page.on("pageerror", (e) => console.error("page error:", e.message));
  // Every console line the page printed, in order (page.sdConsole).
  page.sdConsole = [];
  page.on("console", (m) => {
    page.sdConsole.push(m.text());
    if (process.env.SD_WEB_VERBOSE) console.log("page:", m.text());
  });
  await page.setViewport(viewport);
  if (init) await page.evaluateOnNewDocument(init);
  await page.goto(url + query, { waitUntil: "load" });
  await page.waitForFunction(() => window.Module && Module.sdPage && Module.sdPage.firstFrameAt !== null, { timeout: 60000 });
  return page;
}

export async function state(page) {
  return page.evaluate(() => Module.sdPage.state());
}

/// Waits until `test(state)` holds, polling the game's state; fails after `seconds`.
export async function until(page, what, test, seconds = 60) {
  const end = Date.now() + seconds * 1000;
  let s;
  while (Date.now() < end) {
    s = await state(page);
    if (test(s)) return s;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`timed out after ${seconds} s waiting for ${what}; last state: scene ${s && s.scene}, time ${s && s.time}`);
}

/// Hooks for openGame's `init`: navigator.vibrate records its calls in window.sdVibrations, and
/// navigator.getGamepads reports one virtual pad in the standard mapping, window.sdPad, whose
/// buttons and axes the test sets (the game reads it through the Gamepad API, as a real pad).
export function deviceHooks() {
  window.sdVibrations = [];
  Object.defineProperty(Navigator.prototype, "vibrate", {
    configurable: true,
    value: (pattern) => { window.sdVibrations.push(pattern); return true; },
  });
  const button = () => ({ pressed: false, touched: false, value: 0 });
  window.sdPad = {
    id: "virtual pad", index: 0, connected: true, mapping: "standard", timestamp: 0,
    buttons: Array.from({ length: 17 }, button), axes: [0, 0, 0, 0],
  };
  Object.defineProperty(Navigator.prototype, "getGamepads", {
    configurable: true,
    value: () => [window.sdPad.connected ? window.sdPad : null, null, null, null],
  });
}

/// Touches through the browser's own input (CDP Input.dispatchTouchEvent), in CSS pixels.
export class Finger {
  constructor(page) {
    this.page = page;
    this.session = null;
  }
  async cdp() {
    if (!this.session) this.session = await this.page.createCDPSession();
    return this.session;
  }
  async send(type, x, y) {
    const points = type === "touchEnd" ? [] : [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
    await (await this.cdp()).send("Input.dispatchTouchEvent", { type, touchPoints: points });
  }
  async down(x, y) { await this.send("touchStart", x, y); }
  async move(x, y) { await this.send("touchMove", x, y); }
  async up() { await this.send("touchEnd", 0, 0); }
  async tap(x, y) {
    await this.down(x, y);
    await this.up();
  }
}

/// A game pixel position (drawing-buffer pixels, origin bottom-left) in CSS pixels of the page.
export function toCss(s, x, y) {
  // The drawing buffer has devicePixelRatio pixels per CSS pixel, or fewer at the render scale's
  // lowest steps.
  const ratio = s.bufferRatio ?? s.dpr;
  return { x: x / ratio, y: (s.height - y) / ratio };
}

/// The centre of a button by path, in CSS pixels; fails when the scene has no such button.
export function buttonCentre(s, path) {
  const b = s.buttons.find((b) => b.path === path);
  if (!b) throw new Error(`no button ${path} in ${s.scene}: ${s.buttons.map((b) => b.path).join(", ")}`);
  return toCss(s, b.rect.x + b.rect.w / 2, b.rect.y + b.rect.h / 2);
}

/// Ends a browser by the PID of the process it started (a hard kill: nothing is flushed).
export function killBrowser(browser) {
  const proc = browser.process();
  if (proc && proc.pid) process.kill(proc.pid, "SIGKILL");
}
