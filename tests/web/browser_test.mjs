// The game page in headless Chromium as a phone (800x360 CSS px, devicePixelRatio 3, touch and
// mobile on), driven only through the browser's touch events, on 127.0.0.1.
//   node --test tests/web/browser_test.mjs        (after cmake --build --preset web)
// Screenshots of every scene land in build/web/screenshots/ (SD_WEB_SHOTS elsewhere).
import assert from "node:assert/strict";
import { mkdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { PNG } from "pngjs";

import { serve } from "../../scripts/web-serve.mjs";
import { Finger, PHONE, buttonCentre, deviceHooks, newProfile, openGame, removeProfile, state, toCss, until, withBrowser } from "./browser.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const pageDir = process.env.SD_WEB_PAGE || join(root, "build", "web", "page");
const shotDir = process.env.SD_WEB_SHOTS || join(root, "build", "web", "screenshots");
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let server;
before(async () => {
  server = await serve(pageDir);
  mkdirSync(shotDir, { recursive: true });
});
after(async () => server && server.close());

async function reopen(page, query) {
  await page.goto(server.url + query, { waitUntil: "load" });
  await page.waitForFunction(() => Module.sdPage && Module.sdPage.firstFrameAt !== null, { timeout: 60000 });
  return state(page);
}

/// Waits for the world to take at least `n` more steps (software drawing can be slow).
async function stepsPass(page, n = 1) {
  const at = await page.evaluate(() => Module.sdPage.state().steps);
  await page.waitForFunction((at, n) => Module.sdPage.state().steps >= at + n, { polling: 10, timeout: 30000 }, at, n);
}

/// A swipe as a finger makes it: down, moves spread over several frames, up.
async function swipe(page, finger, from, to, moves = 4) {
  await finger.down(from.x, from.y);
  await stepsPass(page);
  for (let i = 1; i <= moves; ++i) {
    await finger.move(from.x + ((to.x - from.x) * i) / moves, from.y + ((to.y - from.y) * i) / moves);
    await stepsPass(page);
  }
  await finger.up();
}

/// World steps taken while the browser gives the page `frames` animation frames: the game's loop
/// runs once a frame, so a page that should step would have stepped in each (counted, not timed,
/// so a slow machine gives it as many chances as a fast one).
async function stepsOverFrames(page, frames = 30) {
  const a = (await state(page)).steps;
  await page.evaluate((frames) => new Promise((done) => {
    let left = frames;
    const next = () => (--left > 0 ? requestAnimationFrame(next) : done());
    requestAnimationFrame(next);
  }), frames);
  return (await state(page)).steps - a;
}

function pixels(png) {
  return {
    width: png.width,
    height: png.height,
    // (x, y) in game pixels: origin at the bottom left.
    at(x, y) {
      const i = ((png.height - 1 - y) * png.width + x) * 4;
      return [png.data[i], png.data[i + 1], png.data[i + 2]];
    },
  };
}

// As the desktop look test: a blank frame has few colours or one covering nearly everything.
function blankness(png) {
  const counts = new Map();
  for (let i = 0; i < png.data.length; i += 4) {
    const key = ((png.data[i] >> 3) << 10) | ((png.data[i + 1] >> 3) << 5) | (png.data[i + 2] >> 3);
    counts.set(key, (counts.get(key) || 0) + 1);
  }
  const most = Math.max(...counts.values()) / (png.width * png.height);
  return counts.size < 60 || most > 0.9 ? `${counts.size} colours, the commonest covering ${(most * 100).toFixed(1)}%` : "";
}

// A pixel shows an image of colour `c` (0..1) at alpha `a` over whatever lies behind it.
function showsImage(p, [r, g, b, a]) {
  const tolerance = 10;
  return [r, g, b].every((want, i) => {
    const over = want * 255 * a;
    return p[i] >= over - tolerance && p[i] <= over + (1 - a) * 255 + tolerance;
  });
}

async function shoot(page, name) {
  const file = join(shotDir, `${name}.png`);
  await page.screenshot({ path: file });
  return PNG.sync.read(readFileSync(file));
}

describe("the game page on a phone", () => {
  test("every scene renders, with its buttons drawn in their rectangles", async () => {
    // The buttons the desktop look test checks in each scene, at the same moments (on a fresh save).
    const scenes = [
      ["Title", 3, ["Canvas/Buttons/ButtonPlay", "Canvas/Buttons/ButtonRate"]],
      ["Mainmenu", 1, ["Canvas/ButtonPlay", "Canvas/ButtonShop"]],
      // A fresh save: the difficulty offer covers the stage buttons.
      ["GameScene", 1, ["Canvas/DifficultyOffer/Box/ButtonEasy", "Canvas/DifficultyOffer/Box/ButtonNormal", "Canvas/DifficultyOffer/Box/ButtonHard"]],
      ["Shop", 1, ["Canvas/ButtonBack", "Canvas/Detail/ButtonBuy"]],
      ["Match", 3, ["Canvas/Controls/ButtonEvadeLeft", "Canvas/Controls/ButtonBlock", "Canvas/Controls/ButtonEvadeRight"]],
    ];
    await withBrowser(async (browser) => {
      for (const [scene, at, paths] of scenes) {
        // At the full resolution: Auto would shrink the drawing buffer on SwiftShader.
        const page = await openGame(browser, server.url, `?scene=${scene}&seed=1&quality=high`);
        const s = await until(page, `${scene} at ${at} s`, (s) => s.scene === scene && s.time >= at);
        assert.equal(s.width, 2400);
        assert.equal(s.height, 1080);
        const png = await shoot(page, scene);
        assert.equal(png.width, 2400, "the screenshot has the device's pixels");
        assert.equal(blankness(png), "", `${scene} looks blank`);
        const f = pixels(png);
        for (const path of paths) {
          const b = s.buttons.find((b) => b.path === path);
          assert.ok(b && b.shows, `${scene} has no button ${path} with a picture of one colour`);
          assert.ok(b.shows[3] >= 0.5, `${path} is drawn nearly transparent`);
          for (const fx of [0.08, 0.92])
            for (const fy of [0.35, 0.5, 0.65]) {
              const x = Math.floor(b.rect.x + b.rect.w * fx), y = Math.floor(b.rect.y + b.rect.h * fy);
              assert.ok(x >= 0 && y >= 0 && x < f.width && y < f.height, `${b.path} lies off the screen`);
              const got = f.at(x, y);
              assert.ok(showsImage(got, b.shows), `${scene} ${b.path} at (${x}, ${y}) shows ${got}, not ${b.shows.map((v) => Math.round(v * 255))}`);
            }
        }
        await page.close();
      }
    });
  });

  test("taps walk from the title to a battle, and a swipe starts a slash; a repeated error line is shown once", async () => {
    await withBrowser(async (browser) => {
      const page = await openGame(browser, server.url, "?seed=1");
      const finger = new Finger(page);
      // A fresh save: the difficulty offer covers the stage buttons until NORMAL closes it.
      const offerShown = (s) => s.buttons.some((b) => b.path === "Canvas/DifficultyOffer");
      const steps = [
        ["Title", "Canvas/Buttons/ButtonPlay", (s) => s.scene === "Mainmenu"],
        ["Mainmenu", "Canvas/ButtonPlay", (s) => s.scene === "GameScene"],
        ["GameScene", "Canvas/DifficultyOffer/Box/ButtonNormal", (s) => s.scene === "GameScene" && !offerShown(s)],
        ["GameScene", "Canvas/Rows/Row1/Stage1", (s) => s.scene === "Match"],
      ];
      for (const [scene, button, done] of steps) {
        const s = await until(page, `${button} in ${scene}`, (s) => s.scene === scene && s.buttons.some((b) => b.path === button));
        const { x, y } = buttonCentre(s, button);
        await finger.tap(x, y);
        await until(page, `the next screen after tapping ${button}`, done);
      }
      // In the battle: once the player stands idle, a swipe up across the arena is a slash.
      const s = await until(page, "the player idle in the battle", (s) => s.fighters && s.fighters.player === "Idle" && s.time > 1.5);
      const from = toCss(s, s.width * 0.5, s.height * 0.45), to = toCss(s, s.width * 0.5, s.height * 0.75);
      // The player's states, watched every frame in the page: the slash may be over (and the
      // enemy's block bounced it) before the next look from here.
      await page.evaluate(() => {
        window.sdSeen = new Set();
        (function watch() {
          const f = Module.sdPage.state().fighters;
          if (f) window.sdSeen.add(f.player);
          requestAnimationFrame(watch);
        })();
      });
      await swipe(page, finger, from, to);
      await page.waitForFunction(() => [...window.sdSeen].some((name) => name.startsWith("Slash_")), { timeout: 30000 });

      // The title's banner fails to load (no unit id) and retries all along; the console shows
      // the failure's line once, as a terminal does.
      const lines = (text) => page.sdConsole.filter((l) => l.includes(text)).length;
      for (const end = Date.now() + 60000; lines("Destroying banner view.") < 2 && Date.now() < end;) await sleep(200);
      assert.ok(lines("Destroying banner view.") >= 2, "the banner retried twice:\n" + page.sdConsole.join("\n"));
      assert.equal(lines("Banner view failed to load an ad"), 1, page.sdConsole.join("\n"));
    });
  });

  test("keys and a gamepad walk the menus with the focus ring, and the vibration follows the setting", async () => {
    // The phone's size at devicePixelRatio 1, where software WebGL draws about 10 frames a second.
    const viewport = { ...PHONE, deviceScaleFactor: 1 };
    // A key or a pad button as the player presses it: down, a world step, up, a world step.
    const key = async (page, name) => {
      await page.keyboard.down(name);
      await stepsPass(page);
      await page.keyboard.up(name);
      await stepsPass(page);
    };
    const pad = async (page, index) => {
      await page.evaluate((i) => { window.sdPad.buttons[i].pressed = true; window.sdPad.buttons[i].value = 1; }, index);
      await stepsPass(page, 2);
      await page.evaluate((i) => { window.sdPad.buttons[i].pressed = false; window.sdPad.buttons[i].value = 0; }, index);
      await stepsPass(page, 2);
    };
    const [A, DPAD_DOWN, DPAD_LEFT] = [0, 13, 14];
    // A battle played by the bot through touches until `done(state, vibrations)` holds.
    const botBattle = async (page, done, what) => {
      const finger = new Finger(page);
      const end = Date.now() + 300000;
      for (;;) {
        const steps = await page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._sd_web_take_fingers())));
        const s = await state(page);
        for (const [kind, x, y] of steps) {
          const p = toCss(s, x, y);
          if (kind === "down") await finger.down(p.x, p.y);
          else if (kind === "move") await finger.move(p.x, p.y);
          else await finger.up();
          const at = await page.evaluate(() => Module.sdPage.state().steps);
          await page.waitForFunction((at) => Module.sdPage.state().steps > at, { polling: 5, timeout: 10000 }, at);
        }
        const vibrations = await page.evaluate(() => window.sdVibrations);
        if (done(s, vibrations)) return vibrations;
        assert.ok(Date.now() < end, `${what} not seen after 300 s (scene ${s.scene}); vibrations ${JSON.stringify(vibrations)}`);
        await sleep(10);
      }
    };
    const profile = newProfile();
    try {
      await withBrowser(async (browser) => {
        // Vibration on (the default): a blow taken, a parry and a perfect defence each vibrate
        // with their pattern. The bot misreads often enough to take blows.
        let page = await openGame(browser, server.url, "?scene=Match&seed=1&autoplay&bot-accuracy=0.6", viewport, deviceHooks);
        const seen = await botBattle(page, (s, v) => [60, 25, 400].every((ms) => v.includes(ms)), "the three vibrations");
        assert.deepEqual([...new Set(seen)].sort((a, b) => a - b), [25, 60, 400], "only the three patterns");
        // One page of the game at a time holds the save.
        await page.close();

        // The keyboard: the first key shows the ring on Play, Enter presses it.
        page = await openGame(browser, server.url, "?seed=1", viewport, deviceHooks);
        await until(page, "the title's buttons", (s) => s.buttons.some((b) => b.path === "Canvas/Buttons/ButtonPlay"));
        await key(page, "Enter");
        assert.equal((await state(page)).focus, "Canvas/Buttons/ButtonPlay");
        await key(page, "Enter");
        await until(page, "the main menu", (s) => s.scene === "Mainmenu" && s.focus === "Canvas/ButtonPlay");
        await key(page, "ArrowRight");
        assert.equal((await state(page)).focus, "Canvas/ButtonShop");
        await key(page, "ArrowLeft");
        // The virtual gamepad: the D-pad left to Settings, A opens them, down to Vibration, A turns it off.
        await pad(page, DPAD_LEFT);
        assert.equal((await state(page)).focus, "Canvas/ButtonSettings");
        await pad(page, A);
        await until(page, "the settings open on Parry cue", (s) => s.focus === "Canvas/Settings/Panel/Box/ParryCue");
        await pad(page, DPAD_DOWN);
        assert.equal((await state(page)).focus, "Canvas/Settings/Panel/Box/Vibration");
        await pad(page, A);
        await until(page, "vibration off in the save", (s) => s.save["Settings.Vibration"] === 0);
        await until(page, "the save copied", (s) => !s.syncs.running && !s.syncs.queued);
        await page.close();

        // Vibration off: a whole battle, blows, parries and all, and the page never vibrates.
        page = await openGame(browser, server.url, "?scene=Match&seed=1&autoplay&bot-accuracy=0.6", viewport, deviceHooks);
        assert.equal((await state(page)).save["Settings.Vibration"], 0);
        const none = await botBattle(page, (s) => s.scene !== "Match", "the end of the battle");
        assert.deepEqual(none, [], "no vibration with the setting off");
      }, profile);
    } finally {
      removeProfile(profile);
    }
  });

  test("the bot wins stage 1 through touches, and the save survives a reload and a browser restart", async () => {
    const profile = newProfile();
    try {
      const saved = await withBrowser(async (browser) => {
        // At devicePixelRatio 1: software WebGL draws 2400x1080 at about 3 frames a second, and
        // there every finger step would land a third of a second after the last (one a frame),
        // which no phone's player sees; at 800x360 pixels it draws about 10.
        const page = await openGame(browser, server.url, "?autoplay&seed=1", { ...PHONE, deviceScaleFactor: 1 });
        const finger = new Finger(page);
        const end = Date.now() + 480000;
        let s;
        for (;;) {
          // The bot's finger steps, played as the browser's own touch events as they come.
          const steps = await page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._sd_web_take_fingers())));
          s = await state(page);
          for (const [kind, x, y] of steps) {
            const p = toCss(s, x, y);
            if (kind === "down") await finger.down(p.x, p.y);
            else if (kind === "move") await finger.move(p.x, p.y);
            else await finger.up();
            // One step a frame, as a finger's events arrive: the next waits for a world step.
            const at = await page.evaluate(() => Module.sdPage.state().steps);
            await page.waitForFunction((at) => Module.sdPage.state().steps > at, { polling: 5, timeout: 10000 }, at);
          }
          if (s.save.Stage1 === 1) break;
          assert.ok(!(s.bot && s.bot.stopped), `the bot stopped: ${s.bot && s.bot.reason}`);
          assert.ok(Date.now() < end, `stage 1 not won after 480 s (scene ${s.scene}, money ${s.save.MyMoney})`);
          await sleep(10);
        }
        assert.ok(s.save.MyMoney >= 60, `the win paid the reward: money ${s.save.MyMoney}`);
        // The copy to IndexedDB has finished before the page is reloaded without the bot.
        await until(page, "the save copied", (s) => !s.syncs.running && !s.syncs.queued);
        const reloaded = await reopen(page, "?scene=GameScene");
        assert.equal(reloaded.save.Stage1, 1, "the pass flag survived the reload");
        assert.equal(reloaded.save.MyMoney, s.save.MyMoney, "the money survived the reload");
        return s.save;
      }, profile);
      await withBrowser(async (browser) => {
        const page = await openGame(browser, server.url, "?scene=GameScene", { ...PHONE, deviceScaleFactor: 1 });
        const s = await state(page);
        assert.equal(s.save.Stage1, 1, "the pass flag survived the browser's restart");
        assert.equal(s.save.MyMoney, saved.MyMoney, "the money survived the browser's restart");
      }, profile);
    } finally {
      removeProfile(profile);
    }
  });

  test("a portrait screen shows the turn overlay and the world does not step", async () => {
    await withBrowser(async (browser) => {
      const page = await openGame(browser, server.url, "?scene=Match&seed=1");
      await stepsPass(page);
      await page.setViewport({ ...PHONE, width: 360, height: 800, isLandscape: false });
      await until(page, "the portrait screen noticed", (s) => s.portrait);
      const shown = await page.evaluate(() => getComputedStyle(document.getElementById("turn")).display);
      assert.equal(shown, "flex", "the turn overlay shows");
      assert.equal(await stepsOverFrames(page), 0, "no step while portrait");
      await page.setViewport(PHONE);
      await until(page, "landscape again", (s) => !s.portrait);
      assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById("turn")).display), "none");
      // Back in landscape the battle shows its pause screen, and no time passes until Resume.
      const paused = await until(page, "the battle paused", (s) => s.paused);
      await stepsPass(page, 30);
      assert.equal((await state(page)).time, paused.time, "no time passes while paused");
      const { x, y } = buttonCentre(await state(page), "PauseCanvas/PausePanel/Box/ButtonResume");
      await new Finger(page).tap(x, y);
      const resumed = await until(page, "the battle resumed", (s) => !s.paused);
      await until(page, "time passing again", (s) => s.time > resumed.time, 30);
    });
  });

  test("a hidden page stops stepping and copies the save", async () => {
    await withBrowser(async (browser) => {
      const page = await openGame(browser, server.url, "?scene=Match&seed=1");
      const before = await until(page, "the first copies done", (s) => !s.syncs.running && !s.syncs.queued);
      // Headless Chromium keeps its one tab visible: the page is told what a phone's browser
      // tells it when the game is switched away from.
      const setVisibility = (state) =>
        page.evaluate((state) => {
          Object.defineProperty(document, "visibilityState", { configurable: true, get: () => state });
          Object.defineProperty(document, "hidden", { configurable: true, get: () => state === "hidden" });
          document.dispatchEvent(new Event("visibilitychange"));
        }, state);
      await setVisibility("hidden");
      const hidden = await until(page, "the page hidden", (s) => s.hidden);
      assert.equal(await stepsOverFrames(page), 0, "no step while hidden");
      const copied = await until(page, "a copy on hiding", (s) => s.syncs.done > before.syncs.done && !s.syncs.running);
      assert.ok(copied.syncs.failed === 0 && hidden.steps === copied.steps);
      await setVisibility("visible");
      await until(page, "the page visible", (s) => !s.hidden);
      await stepsPass(page);
      assert.ok((await until(page, "the battle paused", (s) => s.paused)).paused, "the battle waits for Resume");
    });
  });

  test("a second page of the game waits, off the save, until the first one closes", async () => {
    await withBrowser(async (browser) => {
      const first = await openGame(browser, server.url, "?scene=Mainmenu&seed=1");
      const second = await browser.newPage();
      second.on("pageerror", (e) => console.error("page error:", e.message));
      await second.setViewport(PHONE);
      await second.goto(server.url + "?scene=Mainmenu&seed=1", { waitUntil: "load" });
      await second.waitForFunction(() => Module.sdPage.waitingForOtherPage, { timeout: 30000 });
      // The second page's request for the save's lock waits behind the first page's.
      await second.waitForFunction(async () => {
        const locks = await navigator.locks.query();
        return locks.held.some((l) => l.name === "sword-duel-save") && locks.pending.some((l) => l.name === "sword-duel-save");
      }, { timeout: 30000 });
      const waiting = await second.evaluate(() => ({
        started: Module.sdPage.runtimeReady || document.querySelector('script[src="game.js"]') !== null,
        text: document.getElementById("message").textContent,
      }));
      assert.equal(waiting.started, false, "the game did not start in the second page");
      assert.match(waiting.text, /open in another tab/);
      await first.bringToFront();  // a tab behind another gets no animation frames
      await stepsPass(first);  // the first page plays on (fails after 30 s without a step)

      await first.close();
      await second.waitForFunction(() => Module.sdPage.firstFrameAt !== null, { timeout: 60000 });
      const s = await until(second, "the main menu in the second page", (s) => s.scene === "Mainmenu");
      assert.ok(s.steps > 0);
      assert.equal(await second.evaluate(() => document.getElementById("message").classList.contains("shown")), false);
    });
  });

  test("records of the browser's storage that are not whole files are kept aside with one line, never overwritten", async () => {
    const viewport = { ...PHONE, deviceScaleFactor: 1 };
    // Every record of the save folder's database (IDBFS: database "/save", store FILE_DATA), by
    // key, with dates as their time and byte arrays as their length and a hash.
    const records = (page) => page.evaluate(() => new Promise((resolve, reject) => {
      const shown = (v) => {
        if (ArrayBuffer.isView(v)) {
          const bytes = new Uint8Array(v.buffer, v.byteOffset, v.byteLength);
          let h = 0x811c9dc5;
          for (const b of bytes) h = Math.imul(h ^ b, 0x01000193) >>> 0;
          return `${v.constructor.name} ${bytes.length} ${h.toString(16)}`;
        }
        if (v instanceof Date) return `date ${v.getTime()}`;
        if (v === null || typeof v !== "object") return v;
        return Object.fromEntries(Object.keys(v).sort().map((k) => [k, shown(v[k])]));
      };
      const open = indexedDB.open("/save");
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const db = open.result;
        const store = db.transaction(["FILE_DATA"]).objectStore("FILE_DATA");
        const keys = store.getAllKeys(), values = store.getAll();
        values.onsuccess = () => {
          db.close();
          resolve(Object.fromEntries(keys.result.map((k, i) => [String(k), shown(values.result[i])])));
        };
      };
    }));
    // Changes the records from a page of the site that is not the game.
    const onStorage = async (browser, fn, arg) => {
      const tool = await browser.newPage();
      await tool.goto(server.url + "manifest.webmanifest");
      const out = await tool.evaluate(fn, arg);
      const all = await records(tool);
      await tool.close();
      return { out, all };
    };
    const damage = (name) => new Promise((resolve, reject) => {
      const open = indexedDB.open("/save");
      open.onsuccess = () => {
        const db = open.result;
        const tx = db.transaction(["FILE_DATA"], "readwrite");
        const store = tx.objectStore("FILE_DATA");
        if (name === "outside") {
          store.put({ timestamp: new Date(), mode: 0o100644, contents: new TextEncoder().encode("not the game's") }, "/elsewhere/notes.txt");
        } else {
          const get = store.get("/save/save.db");
          get.onsuccess = () => {
            const r = get.result;
            delete r.mode;
            delete r.timestamp;
            store.put(r, "/save/save.db");
          };
        }
        tx.oncomplete = () => { db.close(); resolve(); };
        tx.onabort = () => reject(tx.error);
      };
    });
    // Fault injection: IndexedDB refuses to store the kept-aside copies (as a full quota does).
    const refuseKeptAside = () => {
      const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function (value, key) {
        if (typeof key === "string" && key.startsWith("kept-aside:")) throw new DOMException("no room left", "QuotaExceededError");
        return put.call(this, value, key);
      };
    };
    const cases = [
      { name: "a save.db record without mode or timestamp", damage: "no-mode", key: "/save/save.db" },
      { name: "a record outside the save's folder", damage: "outside", key: "/elsewhere/notes.txt" },
      { name: "a save.db record without mode or timestamp, and no room to keep it aside", damage: "no-mode", key: "/save/save.db", refuse: true },
    ];
    for (const c of cases) {
      await withBrowser(async (browser) => {
        // A first run writes the save (first-run data) and copies it to IndexedDB.
        let page = await openGame(browser, server.url, "?scene=Mainmenu&seed=1", viewport);
        const copied = await until(page, "the save copied", (s) => s.syncs.done > 0 && !s.syncs.running && !s.syncs.queued);
        // Hidden, the page copies once more and then writes nothing (as the hidden page's test
        // shows): its last copy is over before the records are changed behind it.
        await page.evaluate(() => {
          Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" });
          document.dispatchEvent(new Event("visibilitychange"));
        });
        const first = await until(page, "the copy on hiding", (s) => s.syncs.done > copied.syncs.done && !s.syncs.running && !s.syncs.queued);
        await page.close();
        await sleep(500);
        const { all: saved } = await onStorage(browser, () => null);
        const { all: damaged } = await onStorage(browser, damage, c.damage);
        assert.ok(damaged[c.key], `${c.name}: the odd record is there`);
        if (c.damage === "no-mode") assert.ok(!("mode" in damaged[c.key]) && "contents" in damaged[c.key], `${c.name}: ${JSON.stringify(damaged[c.key])}`);

        page = await browser.newPage();
        const lines = [];
        page.on("console", (m) => lines.push(m.text()));
        page.on("pageerror", (e) => lines.push("page error: " + e.message));
        await page.setViewport(viewport);
        if (c.refuse) await page.evaluateOnNewDocument(refuseKeptAside);
        await page.goto(server.url + "?scene=Mainmenu&seed=1", { waitUntil: "load" });
        await page.waitForFunction(() => window.Module && Module.sdPage && Module.sdPage.firstFrameAt !== null, { timeout: 60000 });
        const s = await until(page, "the copies after the start", (s) => s.scene === "Mainmenu" && !s.syncs.running && !s.syncs.queued);
        const naming = lines.filter((l) => l.includes(`"${c.key}"`));
        assert.equal(naming.length, 1, `${c.name}: one line names the record; lines: ${JSON.stringify(lines)}`);
        assert.ok(!lines.some((l) => /FS error|page error/.test(l)), `${c.name}: ${JSON.stringify(lines)}`);
        await page.close();
        const { all: after } = await onStorage(browser, () => null);
        const kept = Object.entries(after).filter(([k]) => k.startsWith("kept-aside:"));

        if (c.refuse) {
          // Nothing could be kept aside: IndexedDB is as it was, and the game played in memory,
          // which the title screen's line for an unusable save says.
          assert.match(s.unusableSave, /not whole files.*could not be kept aside/, c.name);
          assert.deepEqual(after, damaged, `${c.name}: the browser's storage is left as it was`);
          return;
        }
        assert.equal(s.unusableSave, "", `${c.name}: the game plays on the save`);
        // Every record taken out of IDBFS's view is there, whole, in its kept-aside wrapper.
        const moved = kept.map(([, v]) => v.keptAside);
        assert.ok(moved.includes(c.key), `${c.name}: the odd record kept aside; records: ${Object.keys(after).join(", ")}`);
        for (const [name, v] of kept) {
          assert.match(name, /^kept-aside:.*\.corrupt-\d{8}-\d{6}(-\d+)?$/);
          assert.ok(name.startsWith(`kept-aside:${v.keptAside}.corrupt-`), name);
          assert.deepEqual(v.record, damaged[v.keptAside], `${c.name}: ${v.keptAside} kept untouched`);
        }
        if (c.damage === "outside") {
          // The save itself was read whole and plays on.
          assert.deepEqual(moved, [c.key], `${c.name}: only the odd record moved`);
          assert.deepEqual(s.save, first.save, `${c.name}: the game started on the save`);
          for (const key of Object.keys(saved)) assert.ok(key in after, `${c.name}: ${key} still there`);
        } else {
          // The damaged save went aside whole (its WAL with it), and a fresh one was started.
          for (const key of Object.keys(saved).filter((k) => k.startsWith("/save/save.db-")))
            assert.ok(moved.includes(key), `${c.name}: ${key} went aside with the save`);
          assert.equal(after["/save/save.db"].mode, damaged["/save/save.db"].mode ?? saved["/save/save.db"].mode);
        }
        // A second start finds nothing odd: no new line, no new kept-aside record.
        page = await browser.newPage();
        const again = [];
        page.on("console", (m) => again.push(m.text()));
        await page.setViewport(viewport);
        await page.goto(server.url + "?scene=Mainmenu&seed=1", { waitUntil: "load" });
        await page.waitForFunction(() => window.Module && Module.sdPage && Module.sdPage.firstFrameAt !== null, { timeout: 60000 });
        await until(page, "the copies after the second start", (s) => !s.syncs.running && !s.syncs.queued);
        await page.close();
        assert.ok(!again.some((l) => l.includes("kept-aside:")), `${c.name}: ${JSON.stringify(again)}`);
        const last = await onStorage(browser, () => null);
        assert.deepEqual(Object.entries(last.all).filter(([k]) => k.startsWith("kept-aside:")), kept, `${c.name}: the kept records stay as they were`);
      });
    }
  });

  test("sound starts on the first tap; Back is Escape; a lost WebGL context comes back", async () => {
    await withBrowser(async (browser) => {
      const page = await openGame(browser, server.url, "?scene=Mainmenu&seed=1");
      // Browsers keep WebAudio suspended until a gesture; headless Chromium may let it run at
      // once, so it is suspended here, as a phone's browser starts it.
      await page.evaluate(() => AL.currentCtx.audioCtx.suspend());
      await page.waitForFunction(() => Module.sdPage.audioState() === "suspended", { timeout: 10000 });
      const finger = new Finger(page);
      await finger.tap(10, 10);
      await page.waitForFunction(() => Module.sdPage.audioState() === "running", { timeout: 10000 });

      // The WebGL context is lost and given back: drawing resumes on new GL objects.
      await page.evaluate(() => {
        const gl = GL.currentContext.GLctx;
        window.sdLose = gl.getExtension("WEBGL_lose_context");
        window.sdLose.loseContext();
      });
      await until(page, "the context lost", (s) => s.contextLost);
      await stepsPass(page);  // the game goes on without drawing
      await page.evaluate(() => window.sdLose.restoreContext());
      await until(page, "drawing again", (s) => !s.contextLost && s.drawCalls > 0);
      assert.equal(blankness(await shoot(page, "Mainmenu-restored")), "", "the restored context draws the menu");

      // A phone's Back pops the page's history entry: Escape in the main menu quits the game.
      await page.goBack();
      await until(page, "the game closed by Back", (s) => s.stopped);
      assert.ok(page.url().startsWith(server.url), "Back stayed on the game's page");
    });
  });
});
