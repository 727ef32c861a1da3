// Measures the browser build (after `cmake --build --preset web`), printing Markdown tables:
//   sizes       game.wasm, game.js, game.data and the page's own files, raw and gzipped
//   load        page load to the first title frame (fresh browser context, nothing cached)
//   fps         battle frames per second at 800x360 CSS px, devicePixelRatio 1 and 3
//   durability  a save write followed by a browser SIGKILL after 0, 20, 50 and 300 ms: what
//               a restarted browser still has
//   battle      battle frames per second and the render scale settled on, for each --variant
//               LABEL=PAGE_DIR[?QUERY] (default: this build's page) at each devicePixelRatio of
//               --dpr (default 1,3) and CSS size --size (default 915x412), the runs of every
//               variant and ratio alternating; QUERY adds options (&quality=high&frame-rate=30)
// in headless Chromium on SwiftShader, on 127.0.0.1 only. Medians of --runs runs (default 5).
//   node scripts/web-measure.mjs [sizes|load|fps|durability|battle ...] [--runs N]
// Pin the browser to a phone's cores with taskset: taskset -c 0-3 node scripts/web-measure.mjs battle
import { readFileSync, statSync } from "node:fs";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";

import { serve } from "./web-serve.mjs";
import { Finger, PHONE, buttonCentre, killBrowser, launch, newProfile, openGame, removeProfile, state, until, withBrowser } from "../tests/web/browser.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const pageDir = process.env.SD_WEB_PAGE || join(root, "build", "web", "page");
const argv = process.argv.slice(2);
const runsAt = argv.indexOf("--runs");
const runs = runsAt >= 0 ? Number(argv.splice(runsAt, 2)[1]) : 5;
const flag = (name, fallback) => {
  const at = argv.indexOf(name);
  return at >= 0 ? argv.splice(at, 2)[1] : fallback;
};
const variants = [];
for (let at; (at = argv.indexOf("--variant")) >= 0;) variants.push(argv.splice(at, 2)[1]);
const battleSize = flag("--size", "915x412").split("x").map(Number);
const battleDprs = flag("--dpr", "1,3").split(",").map(Number);
const wanted = argv.length ? argv : ["sizes", "load", "fps", "durability"];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const kb = (n) => `${(n / 1024).toFixed(0)} KB`;

function sizes() {
  const files = ["game.wasm", "game.js", "game.data", "index.html", "page.js", "sw.js", "manifest.webmanifest", "sword-duel-192.png", "sword-duel-512.png"];
  console.log("\n| file | bytes | gzipped |\n|---|---|---|");
  let raw = 0, gz = 0, gameGz = 0;
  for (const f of files) {
    const data = readFileSync(join(pageDir, f));
    const z = gzipSync(data, { level: 9 }).length;
    raw += data.length;
    gz += z;
    if (f.startsWith("game.")) gameGz += z;
    console.log(`| ${f} | ${data.length} (${kb(data.length)}) | ${z} (${kb(z)}) |`);
  }
  console.log(`| all | ${raw} (${kb(raw)}) | ${gz} (${kb(gz)}) |`);
  console.log(`\nwasm + js + data gzipped: ${(gameGz / 1048576).toFixed(2)} MB (budget 3 MB: ${gameGz <= 3 * 1048576 ? "within" : "OVER"})`);
}

async function load(server) {
  console.log("\n| devicePixelRatio | first title frame after navigation (ms), median | runs |\n|---|---|---|");
  await withBrowser(async (browser) => {
    for (const dpr of [1, 3]) {
      const times = [];
      for (let i = 0; i < runs; ++i) {
        // A fresh context: no HTTP cache, no service worker, no saved game.
        const context = await browser.createBrowserContext();
        const page = await context.newPage();
        await page.setViewport({ ...PHONE, deviceScaleFactor: dpr });
        await page.goto(server.url + "?seed=1", { waitUntil: "load" });
        await page.waitForFunction(() => window.Module && Module.sdPage && Module.sdPage.firstFrameAt !== null, { timeout: 60000 });
        times.push(await page.evaluate(() => Module.sdPage.firstFrameAt));
        await context.close();
      }
      console.log(`| ${dpr} | ${median(times).toFixed(0)} | ${times.map((t) => t.toFixed(0)).join(", ")} |`);
    }
  }, null, "sd-measure");
}

async function fps(server) {
  console.log("\n| devicePixelRatio | drawing buffer | battle frames per second, median | runs |\n|---|---|---|---|");
  await withBrowser(async (browser) => {
    for (const dpr of [1, 3]) {
      const rates = [];
      let size = "";
      for (let i = 0; i < Math.max(3, Math.ceil(runs / 2)); ++i) {
        const page = await openGame(browser, server.url, "?scene=Match&seed=1", { ...PHONE, deviceScaleFactor: dpr });
        const a = await until(page, "the battle under way", (s) => s.scene === "Match" && s.time >= 2);
        const t0 = Date.now();
        await sleep(8000);
        const b = await state(page);
        size = `${b.width}x${b.height}`;
        rates.push(((b.steps - a.steps) * 1000) / (Date.now() - t0));
        await page.close();
      }
      console.log(`| ${dpr} | ${size} | ${median(rates).toFixed(1)} | ${rates.map((r) => r.toFixed(1)).join(", ")} |`);
    }
  }, null, "sd-measure");
}

// Every variant (its own server) at every ratio, alternating, `runs` rounds; steps of the world
// (frames drawn) over 10 s once the battle is 2 s old.
async function battle() {
  const list = (variants.length ? variants : ["this=" + pageDir]).map((v) => {
    const [label, rest] = v.split(/=(.*)/s);
    const [dir, query = ""] = rest.split("?");
    return { label, dir, query: query ? "&" + query : "" };
  });
  for (const v of list) v.server = await serve(v.dir);
  const results = new Map();
  try {
    await withBrowser(async (browser) => {
      for (let round = 0; round < runs; ++round) {
        for (const v of list) {
          for (const dpr of battleDprs) {
            const page = await openGame(browser, v.server.url, "?scene=Match&seed=1" + v.query,
                                        { ...PHONE, width: battleSize[0], height: battleSize[1], deviceScaleFactor: dpr });
            const a = await until(page, "the battle under way", (s) => s.scene === "Match" && s.time >= 2);
            const t0 = Date.now();
            await sleep(10000);
            const b = await state(page);
            const fps = ((b.steps - a.steps) * 1000) / (Date.now() - t0);
            await page.close();
            const key = `${v.label}|${dpr}`;
            if (!results.has(key)) results.set(key, { v, dpr, size: `${b.width}x${b.height}`, fps: [], scale: [] });
            results.get(key).fps.push(fps);
            results.get(key).scale.push(b.renderScale ?? 1);
            results.get(key).buffer = b.bufferRatio ?? dpr;
            results.get(key).size = `${b.width}x${b.height}`;
          }
        }
      }
    }, null, "sd-measure");
  } finally {
    for (const v of list) await v.server.close();
  }
  console.log(`\nbattle at ${battleSize.join("x")} CSS px, load ${(await import("node:os")).loadavg()[0].toFixed(1)} at the end`);
  console.log("\n| variant | devicePixelRatio | drawing buffer | frames per second, median | runs | 3D view share of the buffer at the end (median, runs) | buffer px per CSS px (last run) |\n|---|---|---|---|---|---|---|");
  for (const r of results.values())
    console.log(`| ${r.v.label} | ${r.dpr} | ${r.size} | ${median(r.fps).toFixed(1)} | ${r.fps.map((x) => x.toFixed(1)).join(", ")} | ${median(r.scale).toFixed(2)} (${r.scale.map((x) => x.toFixed(2)).join(", ")}) | ${Number(r.buffer).toFixed(2)} |`);
}

// One run: a fresh profile; in the stage selection a tap on Stage1 writes "CurrentStageName";
// `delay` ms after the page shows the write, the browser is killed by its PID. A restarted
// browser on the same profile then reads the save.
async function durabilityRun(server, delay) {
  const profile = newProfile("sd-durability");
  try {
    const browser = await launch(profile);
    let syncedBeforeKill;
    try {
      const page = await openGame(browser, server.url, "?scene=GameScene&seed=1");
      const s = await until(page, "the stage selection settled", (s) => s.buttons.some((b) => b.path === "Canvas/Rows/Row1/Stage1") && !s.syncs.running && !s.syncs.queued && s.time > 0.5);
      const { x, y } = buttonCentre(s, "Canvas/Rows/Row1/Stage1");
      const before = s.syncs.done;
      await new Finger(page).tap(x, y);
      await until(page, "the stage written", (s) => s.save.CurrentStageName === "Stage1", 10);
      if (delay > 0) await sleep(delay);
      syncedBeforeKill = await page.evaluate(() => Module.sdPage.state().syncs.done).catch(() => null);
      syncedBeforeKill = syncedBeforeKill !== null && syncedBeforeKill > before;
    } finally {
      const exited = new Promise((r) => browser.process().once("exit", r));
      killBrowser(browser);
      await exited;
    }
    return await withBrowser(async (again) => {
      const page = await openGame(again, server.url, "?scene=GameScene&seed=1");
      const s = await state(page);
      return { kept: s.save.CurrentStageName === "Stage1", syncedBeforeKill };
    }, profile);
  } finally {
    removeProfile(profile);
  }
}

async function durability(server) {
  console.log("\n| kill after the write | runs | write kept after restart | copy to IndexedDB reported done before the kill |\n|---|---|---|---|");
  for (const delay of [0, 20, 50, 300]) {
    let kept = 0, synced = 0;
    for (let i = 0; i < runs; ++i) {
      const r = await durabilityRun(server, delay);
      kept += r.kept ? 1 : 0;
      synced += r.syncedBeforeKill ? 1 : 0;
    }
    console.log(`| ${delay} ms | ${runs} | ${kept} of ${runs} | ${synced} of ${runs} |`);
  }
}

const server = await serve(pageDir);
try {
  if (wanted.includes("sizes")) sizes();
  if (wanted.includes("load")) await load(server);
  if (wanted.includes("fps")) await fps(server);
  if (wanted.includes("durability")) await durability(server);
  if (wanted.includes("battle")) await battle();
} finally {
  await server.close();
}
